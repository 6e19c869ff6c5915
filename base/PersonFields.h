// The fourteen fields of a person, addressed by an index 0-13 in a fixed
// order. A field's attribute name is also the text key of its label.
#pragma once

#include <cstring>

#include <support/SupportDefs.h>

enum person_field : int32 {
	kFieldName = 0,
	kFieldNickname,
	kFieldCompany,
	kFieldAddress,
	kFieldCity,
	kFieldState,
	kFieldZip,
	kFieldCountry,
	kFieldHomePhone,
	kFieldWorkPhone,
	kFieldFax,
	kFieldEmail,
	kFieldUrl,
	kFieldGroup,
	kPersonFieldCount
};

inline constexpr const char* kPersonAttributes[kPersonFieldCount] = {
	"META:name",
	"META:nickname",
	"META:company",
	"META:address",
	"META:city",
	"META:state",
	"META:zip",
	"META:country",
	"META:hphone",
	"META:wphone",
	"META:fax",
	"META:email",
	"META:url",
	"META:group",
};

inline constexpr const char* kPersonFileType = "application/x-person";

// Null outside 0-13.
inline const char*
PersonAttributeName(int32 index)
{
	return index >= 0 && index < kPersonFieldCount ? kPersonAttributes[index] : nullptr;
}

// The index of an attribute name, compared exactly; -1 when none.
inline int32
PersonFieldIndex(const char* attribute)
{
	for (int32 index = 0; attribute != nullptr && index < kPersonFieldCount; index++) {
		if (std::strcmp(kPersonAttributes[index], attribute) == 0)
			return index;
	}
	return -1;
}
