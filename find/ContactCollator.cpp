/*
 * Settles on a locale once, in the constructor, and turns texts into sort keys with its collation.
 * Without a collation the keys are the texts themselves, so the order falls back to bytes. Clone
 * carries the same choice to another thread.
 */
#include "find/ContactCollator.h"

#include <cstdlib>

#include "find/UnicodeText.h"

ContactCollator::ContactCollator(const std::string& locale)
{
	std::string name = locale.empty() ? EnvironmentLocale() : LocaleName(locale);
	if (const UnicodeText* unicode = UnicodeText::Get())
		fCollation = unicode->Collation(name);
}

ContactCollator::ContactCollator(std::unique_ptr<UnicodeCollation> collation)
    : fCollation(std::move(collation))
{ }

// Defined here, where UnicodeCollation is complete, as unique_ptr needs to delete it.
ContactCollator::~ContactCollator() = default;

std::unique_ptr<ContactCollator>
ContactCollator::Clone() const
{
	std::unique_ptr<UnicodeCollation> copy = fCollation != nullptr ? fCollation->Clone() : nullptr;
	// A clone that would order by bytes while this orders by language
	// would break a sort shared between them.
	if (fCollation != nullptr && copy == nullptr)
		return nullptr;
	return std::unique_ptr<ContactCollator>(new ContactCollator(std::move(copy)));
}

std::string
ContactCollator::SortKey(const std::string& text) const
{
	return fCollation != nullptr ? fCollation->SortKey(text) : text;
}

std::string
ContactCollator::LocaleName(const std::string& environmentValue)
{
	// With neither sign find_first_of gives npos, and substr keeps the whole value.
	std::string name = environmentValue.substr(0, environmentValue.find_first_of(".@"));
	if (name == "C" || name == "POSIX")
		return std::string();
	return name;
}

std::string
ContactCollator::EnvironmentLocale()
{
	for (const char* variable : { "LC_ALL", "LC_COLLATE", "LANG" }) {
		const char* value = std::getenv(variable);
		// A variable set but empty is passed over; one set to C ends the search with an empty
		// name.
		if (value != nullptr && value[0] != '\0')
			return LocaleName(value);
	}
	return std::string();
}
