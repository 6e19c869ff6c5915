// How a vCard and a contact's fields meet, both ways. FN is the name,
// NICKNAME the nickname, ORG's first component the company, the first ADR
// the address, city, state, ZIP and country, the first TEL typed home,
// work and fax the three phones (an untyped or voice-only TEL the home
// phone when no TEL is typed home), the first EMAIL, URL and CATEGORIES
// the e-mail, URL and groups. Everything else, and the groups, parameters
// and other components of the properties above, are kept as they came, so
// that export gives them back; a property export would make again from
// its field alone (and N made from FN, and a PHOTO that is the person
// icon) is not kept. The choice of the property that gives a field is the
// same on the way in and out. It reads and writes no files.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "vcard/ContactRecord.h"
#include "vcard/VCard.h"

class VCardWriter;

class VCardMapping {
public:
	// The record of a card; a card without UID gets one made from it.
	static ContactRecord FromCard(const VCard& card);

	// Writes the card of the record. iconPng, when not empty, is the PHOTO
	// written when the record keeps none. A kept part that cannot be read
	// is left out and problem says so.
	static void WriteCard(const ContactRecord& record, const std::string& iconPng,
	    VCardWriter* writer, std::string* problem = nullptr);

	// For each field, the index of the property that gives it, or -1.
	static std::array<int32, kPersonFieldCount> Select(
	    const std::vector<VCardProperty>& properties);
	// The field's text as the property gives it.
	static std::string FieldText(const VCardProperty& property, int32 field);

	// The kept form of properties in a syntax, and back.
	static std::string Keep(const std::vector<VCardProperty>& properties, VCardVersion syntax);
	static bool ReadKept(const std::string& kept, VCard* card);

	// "urn:uuid:" and a random version 4 UUID.
	static std::string NewUid();
	// The UID of a card that has none: a version 8 UUID made from its
	// properties, so the same card imported again is known again.
	static std::string UidOf(const VCard& card);
	// N made from a name: the last word the family name, the rest given.
	static VCardProperty DerivedN(const std::string& name, VCardVersion syntax);
	// The property export writes for the field when no kept one gives it
	// (one ADR for all five address fields).
	static VCardProperty Generate(int32 field, const ContactFields& fields, VCardVersion syntax);

private:
	// bytes (16) with the version and variant bits set, as UUID text.
	static std::string UuidText(uint8_t* bytes, int version);
};
