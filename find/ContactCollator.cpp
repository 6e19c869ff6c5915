#include "find/ContactCollator.h"

#include <cstdlib>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

ContactCollator::ContactCollator(const std::string& locale)
{
	std::string name = locale.empty() ? EnvironmentLocale() : LocaleName(locale);
	UErrorCode error = U_ZERO_ERROR;
	icu::Locale where = name.empty() ? icu::Locale::getRoot() : icu::Locale(name.c_str());
	fCollator.reset(icu::Collator::createInstance(where, error));
	if (U_FAILURE(error))
		fCollator.reset();
	// Tertiary strength: "anna" and "Anna" sort together but not as equal,
	// so the order does not depend on how they came in.
	if (fCollator != nullptr)
		fCollator->setStrength(icu::Collator::TERTIARY);
}

ContactCollator::~ContactCollator() = default;

std::string
ContactCollator::SortKey(const std::string& text) const
{
	if (fCollator == nullptr)
		return text;
	icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
	std::string key(64, '\0');
	int32_t length = fCollator->getSortKey(
	    source, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
	if (length > int32_t(key.size())) {
		key.resize(size_t(length));
		length = fCollator->getSortKey(source, reinterpret_cast<uint8_t*>(key.data()), length);
	}
	// The key ends in a NUL that is no part of the order.
	key.resize(length > 0 ? size_t(length - 1) : 0);
	return key;
}

std::string
ContactCollator::LocaleName(const std::string& environmentValue)
{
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
		if (value != nullptr && value[0] != '\0')
			return LocaleName(value);
	}
	return std::string();
}
