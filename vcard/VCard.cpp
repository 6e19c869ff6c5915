/*
 * Looks up and edits the properties and parameters of a card that is already in memory. Lookups by
 * name or type go through VCardNameEquals and so ignore ASCII case. Find and Parameter return
 * pointers into the vectors, which hold only until those vectors change. The Take methods remove
 * what they return, so a conversion can consume a parameter and leave no trace of it in the
 * property.
 */
#include "vcard/VCard.h"

#include <algorithm>
#include <cstring>

#include "vcard/VCardText.h"

namespace {

// Only A to Z change, whatever the locale, so the bytes of UTF-8 sequences pass through untouched.
char
Lower(char c)
{
	return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

bool
VCardNameEquals(const std::string& a, const char* b)
{
	size_t length = std::strlen(b);
	if (a.size() != length)
		return false;
	for (size_t at = 0; at < length; at++) {
		if (Lower(a[at]) != Lower(b[at]))
			return false;
	}
	return true;
}

bool
VCardProperty::Is(const char* propertyName) const
{
	return VCardNameEquals(name, propertyName);
}

const VCardParameter*
VCardProperty::Parameter(const char* parameterName) const
{
	for (const VCardParameter& parameter : parameters) {
		if (VCardNameEquals(parameter.name, parameterName))
			return &parameter;
	}
	return nullptr;
}

std::vector<std::string>
VCardProperty::Types() const
{
	std::vector<std::string> types;
	for (const VCardParameter& parameter : parameters) {
		if (!VCardNameEquals(parameter.name, "TYPE"))
			continue;
		// A quoted list (TYPE="work,voice") counts as its items.
		for (const std::string& value : parameter.values) {
			// For "work,voice" the comma is at 4, the next start is 5, and the end at 10 sets
			// start to 11, which stops the loop. The <= makes an empty value, or the end after a
			// trailing comma, count as one empty item.
			for (size_t start = 0; start <= value.size();) {
				size_t comma = std::min(value.find(',', start), value.size());
				types.push_back(value.substr(start, comma - start));
				start = comma + 1;
			}
		}
	}
	return types;
}

bool
VCardProperty::HasType(const char* type) const
{
	for (const std::string& value : Types()) {
		if (VCardNameEquals(value, type))
			return true;
	}
	return false;
}

bool
VCardProperty::HoldsMedia() const
{
	return Is("PHOTO") || Is("LOGO") || Is("SOUND") || Is("KEY");
}

// Unlike the lookups this is exact: names that differ only in case, or parameters in another
// order, make two properties different.
bool
VCardProperty::SameAs(const VCardProperty& other) const
{
	return group == other.group && name == other.name && parameters == other.parameters
	    && value == other.value;
}

const VCardProperty*
VCard::Find(const char* propertyName) const
{
	for (const VCardProperty& property : properties) {
		if (property.Is(propertyName))
			return &property;
	}
	return nullptr;
}

std::string
VCardProperty::TakeParameter(const char* parameterName)
{
	auto found = std::find_if(
	    parameters.begin(), parameters.end(), [parameterName](const VCardParameter& parameter) {
		    return VCardNameEquals(parameter.name, parameterName);
	    });
	if (found == parameters.end())
		return std::string();
	// A parameter without values gives the same empty result as a missing one, but is still
	// removed.
	std::string value = found->values.empty() ? std::string() : found->values[0];
	parameters.erase(found);
	return value;
}

std::string
VCardProperty::TakeEveryParameter(const char* parameterName)
{
	std::string value = TakeParameter(parameterName);
	// The loop tests for presence and not for an empty result, since a parameter without values
	// also returns an empty string.
	while (Parameter(parameterName) != nullptr)
		TakeParameter(parameterName);
	return value;
}

std::string
VCardProperty::TakeFormatType()
{
	std::string media;
	for (VCardParameter& parameter : parameters) {
		if (!VCardNameEquals(parameter.name, "TYPE"))
			continue;
		for (auto value = parameter.values.begin(); value != parameter.values.end(); ++value) {
			media = VCardText::MediaForFormat(*value);
			if (!media.empty()) {
				// Erasing invalidates the iterator, so the loop has to be left before it is
				// advanced.
				parameter.values.erase(value);
				break;
			}
		}
		if (!media.empty())
			break;
	}
	// This runs even when no format was found, and drops every parameter without values, whatever
	// its name.
	auto empty = std::remove_if(parameters.begin(), parameters.end(),
	    [](const VCardParameter& parameter) { return parameter.values.empty(); });
	parameters.erase(empty, parameters.end());
	return media;
}

void
VCardProperty::AddType(const std::string& type)
{
	for (VCardParameter& parameter : parameters) {
		// The type joins the first TYPE parameter; a new one is added only when the property has
		// none.
		if (VCardNameEquals(parameter.name, "TYPE")) {
			parameter.values.push_back(type);
			return;
		}
	}
	parameters.push_back(VCardParameter { "TYPE", { type } });
}
