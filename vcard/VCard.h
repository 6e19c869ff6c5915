// One vCard as read: its properties in the order they came, each with its
// group, name, decoded parameters and value text. Values keep the escapes
// of the syntax they are in (Syntax): a 3.0 card keeps 3.0 text, a 4.0
// card 4.0 text, and a 2.1 card is brought into 4.0 syntax as it is read
// (quoted-printable and character sets decoded, bare parameters made TYPE
// values, BASE64 made data: URIs). Names are kept as written and compared
// without regard to case. Plain value types; reading and writing are
// VCardReader's and VCardWriter's.
#pragma once

#include <string>
#include <vector>

#include <support/SupportDefs.h>

enum class VCardVersion { k21, k30, k40 };

struct VCardParameter {
	std::string name;
	std::vector<std::string> values;

	bool operator==(const VCardParameter&) const = default;
};

struct VCardProperty {
	std::string group;
	std::string name;
	std::vector<VCardParameter> parameters;
	std::string value;
	// Of the line where the property starts; 0 for one made by the program.
	int32 line = 0;

	bool Is(const char* propertyName) const;
	// The first parameter of that name, or null.
	const VCardParameter* Parameter(const char* parameterName) const;
	// The values of every TYPE parameter, quoted lists split at commas.
	std::vector<std::string> Types() const;
	// Whether a TYPE parameter lists the value (any case).
	bool HasType(const char* type) const;
	// PHOTO, LOGO, SOUND or KEY: the properties whose values may be data.
	bool HoldsMedia() const;
	// Equal apart from the line.
	bool SameAs(const VCardProperty& other) const;

	// The first value of the parameter, which is removed; empty when
	// missing.
	std::string TakeParameter(const char* parameterName);
	// The same, with every other parameter of that name removed too.
	std::string TakeEveryParameter(const char* parameterName);
	// The media type of a format among the TYPE values (JPEG, GIF, PNG,
	// ...; a media type such as image/png counts too), which is removed
	// with any TYPE left empty; empty when none is named.
	std::string TakeFormatType();
	void AddType(const std::string& type);
};

struct VCard {
	VCardVersion version = VCardVersion::k40;
	// The escapes the values are written in: k30 or k40.
	VCardVersion syntax = VCardVersion::k40;
	std::vector<VCardProperty> properties;
	// Of BEGIN:VCARD.
	int32 line = 0;

	// The first property of that name, or null.
	const VCardProperty* Find(const char* propertyName) const;
};

// Case-insensitive comparison of ASCII names.
bool VCardNameEquals(const std::string& a, const char* b);
