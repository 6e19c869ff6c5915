/*
 * Derives a contact's display texts from its path and fields at each call, caching nothing.
 */
#include "find/Contact.h"

std::string
Contact::FileName() const
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string
Contact::DisplayName() const
{
	const std::string& name = Field(kFieldName);
	return name.empty() ? FileName() : name;
}

const std::string&
Contact::Phone() const
{
	for (person_field field : { kFieldHomePhone, kFieldWorkPhone })
		if (!Field(field).empty())
			return Field(field);
	// Empty when all three are.
	return Field(kFieldFax);
}
