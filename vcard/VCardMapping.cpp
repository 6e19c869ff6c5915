/*
 * Turns a parsed card into a contact record and a record back into a card. Both directions let
 * SelectFrom choose the property that gives each field, so an edited field lands in the property
 * it was read from. FromCard reads the fields first and then keeps the properties that the fields
 * alone would not produce again. WriteCard reads that kept text back, changes the texts that
 * differ from the fields, and generates properties for filled fields without a kept source. Kept
 * properties go out under the syntax they were kept in, generated ones under the writer's version.
 */
#include "vcard/VCardMapping.h"

#include <sys/random.h>

#include "base/PersonText.h"
#include "vcard/IconPng.h"
#include "vcard/VCardReader.h"
#include "vcard/VCardText.h"
#include "vcard/VCardWriter.h"

namespace {

typedef std::vector<const VCardProperty*> PropertyList;
typedef std::array<int32, kPersonFieldCount> Selection;

using VCardText::Place;

bool
IsAddressField(int32 field)
{
	// Needs the five address fields to be consecutive, in the order of the last five ADR
	// components.
	return field >= kFieldAddress && field <= kFieldCountry;
}

// The ADR component of an address field: street, locality, region, code,
// country follow the post office box and the extended address.
size_t
AddressComponent(int32 field)
{
	return size_t(field - kFieldAddress) + 2;
}

// Only voice and pref: a TEL that says nothing of where it rings.
bool
IsPlainTel(const VCardProperty& property)
{
	for (const std::string& type : property.Types()) {
		if (!VCardNameEquals(type, "voice") && !VCardNameEquals(type, "pref"))
			return false;
	}
	return true;
}

// Either sign is enough, the VALUE parameter or the prefix. FieldText and SetField both ask this,
// so a prefix taken off on reading is put back on writing.
bool
IsTelUri(const VCardProperty& property)
{
	const VCardParameter* value = property.Parameter("VALUE");
	bool uri
	    = value != nullptr && !value->values.empty() && VCardNameEquals(value->values[0], "uri");
	return uri
	    || (property.value.size() >= 4 && VCardNameEquals(property.value.substr(0, 4), "tel:"));
}

// The first property wins: a slot is filled only while it is still -1, so later ones of the same
// kind stay unselected.
void
Take(Selection* selection, int32 field, int32 index)
{
	if ((*selection)[field] < 0)
		(*selection)[field] = index;
}

// Fax is tested before home and work, so a TEL typed both home and fax gives the fax number. A
// plain TEL is only remembered, because a TEL typed home may still follow. One with another type,
// such as cell, gives no field.
void
SelectTel(const VCardProperty& property, int32 index, Selection* selection, int32* plain)
{
	if (property.HasType("fax"))
		Take(selection, kFieldFax, index);
	else if (property.HasType("home"))
		Take(selection, kFieldHomePhone, index);
	else if (property.HasType("work"))
		Take(selection, kFieldWorkPhone, index);
	else if (IsPlainTel(property) && *plain < 0)
		*plain = index;
}

// The result holds positions in this very list, so it is stale as soon as the list changes.
Selection
SelectFrom(const PropertyList& properties)
{
	Selection selection;
	selection.fill(-1);
	int32 plainTel = -1;
	for (int32 index = 0; index < int32(properties.size()); index++) {
		const VCardProperty& property = *properties[size_t(index)];
		if (property.Is("FN"))
			Take(&selection, kFieldName, index);
		else if (property.Is("NICKNAME"))
			Take(&selection, kFieldNickname, index);
		else if (property.Is("ORG"))
			Take(&selection, kFieldCompany, index);
		else if (property.Is("ADR") && selection[kFieldAddress] < 0) {
			// One ADR claims all five fields at once, even where its components are empty, so an
			// address is never mixed from two properties.
			for (int32 field = kFieldAddress; field <= kFieldCountry; field++)
				selection[field] = index;
		} else if (property.Is("TEL"))
			SelectTel(property, index, &selection, &plainTel);
		else if (property.Is("EMAIL"))
			Take(&selection, kFieldEmail, index);
		else if (property.Is("URL"))
			Take(&selection, kFieldUrl, index);
		else if (property.Is("CATEGORIES"))
			Take(&selection, kFieldGroup, index);
	}
	// Only after the loop is it known that no TEL typed home exists; Take leaves the slot alone if
	// one does.
	if (plainTel >= 0)
		Take(&selection, kFieldHomePhone, plainTel);
	return selection;
}

// The pointers refer to the caller's elements, so the vector must outlive the list and must not
// grow meanwhile.
PropertyList
Pointers(const std::vector<VCardProperty>& properties)
{
	PropertyList list;
	for (const VCardProperty& property : properties)
		list.push_back(&property);
	return list;
}

// URL and tel: values are stored without Escape, so a line break in the text would otherwise enter
// the value raw.
std::string
StripLineBreaks(const std::string& text)
{
	std::string stripped;
	for (char c : text) {
		if (c != '\r' && c != '\n')
			stripped += c;
	}
	return stripped;
}

// Sets what the field gives of the property, in the syntax.
void
SetField(VCardProperty* property, int32 field, const std::string& text, VCardVersion syntax)
{
	if (field == kFieldCompany || IsAddressField(field)) {
		// The value is split while still escaped and only one part is replaced, so the other
		// components keep their exact spelling.
		std::vector<std::string> parts = VCardText::Split(property->value, ';');
		size_t part = field == kFieldCompany ? 0 : AddressComponent(field);
		// A short value is padded first. Setting the country, component 6, in ";;Main St" grows
		// three parts to seven.
		if (parts.size() <= part)
			parts.resize(part + 1);
		parts[part] = VCardText::Escape(text, syntax, Place::kComponent);
		property->value = VCardText::Join(parts, ';');
	} else if (field == kFieldGroup) {
		std::vector<std::string> items;
		// Each name is escaped before joining, so the commas put in by Join remain the only
		// separators.
		for (const std::string& name : SplitGroupNames(text))
			items.push_back(VCardText::Escape(name, syntax, Place::kListItem));
		property->value = VCardText::Join(items, ',');
	} else if (field == kFieldUrl) {
		property->value = StripLineBreaks(text);
	} else if (field >= kFieldHomePhone && field <= kFieldFax && IsTelUri(*property)) {
		property->value = "tel:" + StripLineBreaks(text);
	} else {
		property->value = VCardText::Escape(text, syntax, Place::kWhole);
	}
}

// N holds family, given, additional, prefix and suffix, while the name reads prefix first and
// family fourth: "Doe;Jane;Q.;Dr.;PhD" gives "Dr. Jane Q. Doe PhD". The resize lets a shorter N be
// indexed too, and empty parts add no blank.
std::string
NameFromN(const VCardProperty& n)
{
	std::vector<std::string> parts = VCardText::Split(n.value, ';');
	parts.resize(5);
	std::string name;
	for (size_t part : { 3, 1, 2, 0, 4 }) {
		std::string text = VCardText::Unescape(parts[part]);
		if (text.empty())
			continue;
		if (!name.empty())
			name += ' ';
		name += text;
	}
	return name;
}

// Handles a data: URI, whose part after the first comma is decoded as base64, and a bare value
// with ENCODING=b. For a PHOTO that is a plain link it returns false, so such a photo is never
// taken for the person icon.
bool
PhotoBytes(const VCardProperty& photo, std::string* bytes)
{
	const std::string& value = photo.value;
	size_t comma = value.find(',');
	if (value.compare(0, 5, "data:") == 0 && comma != std::string::npos)
		return VCardText::DecodeBase64(std::string_view(value).substr(comma + 1), bytes);
	const VCardParameter* encoding = photo.Parameter("ENCODING");
	return encoding != nullptr && !encoding->values.empty()
	    && VCardNameEquals(encoding->values[0], "b") && VCardText::DecodeBase64(value, bytes);
}

// The first field the property gives, or -1.
int32
FieldOf(const Selection& selection, int32 index)
{
	// An ADR gives five fields, but the first is enough, since Generate builds the whole ADR for
	// whichever address field it is asked for.
	for (int32 field = 0; field < kPersonFieldCount; field++) {
		if (selection[field] == index)
			return field;
	}
	return -1;
}

// Whether leaving the property at index out changes no field's choice but
// its own, which then finds no other property.
bool
CanLeaveOut(const PropertyList& kept, size_t index, const Selection& before)
{
	// With two EMAILs, dropping the first would promote the second to the e-mail field on export.
	// Selecting again without the property reveals that.
	PropertyList without = kept;
	without.erase(without.begin() + long(index));
	Selection after = SelectFrom(without);
	for (int32 field = 0; field < kPersonFieldCount; field++) {
		int32 was = before[field];
		// Positions behind the removed one move down. With index 2 removed, a choice of 5 must
		// become 4, a choice of 1 must stay, and a choice of 2 must become -1.
		int32 expected = was < 0 || was == int32(index) ? -1 : was > int32(index) ? was - 1 : was;
		if (after[field] != expected)
			return false;
	}
	return true;
}

// Whether the record's own fields would give the property back.
bool
IsDerivable(
    const VCardProperty& property, int32 field, const ContactFields& fields, VCardVersion syntax)
{
	// A property that gives a field must equal the generated one as a whole, so an extra parameter
	// or component is reason enough to keep it.
	if (field >= 0)
		return property.SameAs(VCardMapping::Generate(field, fields, syntax));
	if (property.Is("N"))
		return property.SameAs(VCardMapping::DerivedN(fields[kFieldName], syntax));
	std::string bytes;
	return property.Is("PHOTO") && PhotoBytes(property, &bytes) && IconPng::IsPersonIcon(bytes);
}

PropertyList
KeptProperties(const VCard& card, const ContactFields& fields)
{
	PropertyList kept;
	const VCardProperty* uid = card.Find("UID");
	for (const VCardProperty& property : card.properties) {
		// The first UID is the record's own; repeats of it say nothing more.
		if (uid != nullptr && property.Is("UID") && property.value == uid->value)
			continue;
		kept.push_back(&property);
	}
	// The selection is made anew in each round because an erase shifts the positions. After an
	// erase the index stays, as the next property has moved into its place.
	for (size_t index = 0; index < kept.size();) {
		Selection selection = SelectFrom(kept);
		int32 field = FieldOf(selection, int32(index));
		if (IsDerivable(*kept[index], field, fields, card.syntax)
		    && CanLeaveOut(kept, index, selection))
			kept.erase(kept.begin() + long(index));
		else
			index++;
	}
	return kept;
}

// The property with the fields' present texts; false when it is to go
// (its fields emptied by an edit and nothing else left in it).
bool
Update(const VCardProperty& property, const Selection& selection, int32 index,
    const ContactFields& fields, VCardVersion syntax, VCardProperty* updated)
{
	*updated = property;
	bool changed = false;
	bool anyText = false;
	for (int32 field = 0; field < kPersonFieldCount; field++) {
		if (selection[field] != index)
			continue;
		// The name counts as text even when empty, so FN is written in any case.
		anyText = anyText || !fields[field].empty() || field == kFieldName;
		// Texts are compared unescaped, so a property whose escaping differs from ours is not
		// rewritten for that alone.
		if (VCardMapping::FieldText(property, field) == fields[field])
			continue;
		SetField(updated, field, fields[field], syntax);
		changed = true;
	}
	// Unchanged, it goes out as it came, even with nothing in its fields.
	if (!changed || anyText)
		return true;
	// ADR and ORG can hold components that belong to no field. With the company emptied,
	// "Acme;Sales" becomes ";Sales" and stays, while "Acme" has nothing left and goes.
	if (!property.Is("ADR") && !property.Is("ORG"))
		return false;
	for (const std::string& part : VCardText::Split(updated->value, ';')) {
		if (!part.empty())
			return true;
	}
	return false;
}

// Version 3.0 takes bare base64 described by parameters; otherwise the type and encoding stand in
// a data: URI.
VCardProperty
Photo(const std::string& png, VCardVersion version)
{
	VCardProperty photo;
	photo.name = "PHOTO";
	if (version == VCardVersion::k30) {
		photo.parameters = { { "ENCODING", { "b" } }, { "TYPE", { "PNG" } } };
		photo.value = VCardText::EncodeBase64(png);
	} else {
		photo.value = "data:image/png;base64," + VCardText::EncodeBase64(png);
	}
	return photo;
}

} // namespace

std::array<int32, kPersonFieldCount>
VCardMapping::Select(const std::vector<VCardProperty>& properties)
{
	return SelectFrom(Pointers(properties));
}

// The counterpart of SetField, and the two must change together: Update takes a difference between
// this text and the field for an edit. A component the value is too short for reads as empty.
std::string
VCardMapping::FieldText(const VCardProperty& property, int32 field)
{
	if (field == kFieldCompany || IsAddressField(field)) {
		std::vector<std::string> parts = VCardText::Split(property.value, ';');
		size_t part = field == kFieldCompany ? 0 : AddressComponent(field);
		return part < parts.size() ? VCardText::Unescape(parts[part]) : std::string();
	}
	if (field == kFieldGroup) {
		std::vector<std::string> names;
		for (const std::string& item : VCardText::Split(property.value, ','))
			names.push_back(VCardText::Unescape(item));
		return VCardText::Join(names, ',');
	}
	// Not unescaped, because SetField stores a URL unescaped.
	if (field == kFieldUrl)
		return property.value;
	// "tel:+15550100" gives "+15550100"; a URI with another scheme is given whole.
	if (field >= kFieldHomePhone && field <= kFieldFax && IsTelUri(property))
		return property.value.size() >= 4 && VCardNameEquals(property.value.substr(0, 4), "tel:")
		    ? property.value.substr(4)
		    : property.value;
	return VCardText::Unescape(property.value);
}

ContactRecord
VCardMapping::FromCard(const VCard& card)
{
	ContactRecord record;
	Selection selection = Select(card.properties);
	for (int32 field = 0; field < kPersonFieldCount; field++) {
		if (selection[field] >= 0)
			record.fields[field] = FieldText(card.properties[size_t(selection[field])], field);
	}
	const VCardProperty* n = card.Find("N");
	// N is used only when there is no FN at all. This must come before KeptProperties, which
	// judges N against the finished name.
	if (selection[kFieldName] < 0 && n != nullptr)
		record.fields[kFieldName] = NameFromN(*n);
	const VCardProperty* uid = card.Find("UID");
	// An empty UID counts as none.
	record.uid = uid != nullptr && !uid->value.empty() ? uid->value : UidOf(card);
	std::vector<VCardProperty> kept;
	for (const VCardProperty* property : KeptProperties(card, record.fields))
		kept.push_back(*property);
	record.kept = Keep(kept, card.syntax);
	return record;
}

void
VCardMapping::WriteCard(const ContactRecord& record, const std::string& iconPng,
    VCardWriter* writer, std::string* problem)
{
	VCard kept;
	// After a failed read the kept card is empty, so nothing is selected and the filled fields
	// below are all generated afresh.
	if (!ReadKept(record.kept, &kept)) {
		if (problem != nullptr)
			*problem = "the kept vCard properties cannot be read and are left out";
		kept = VCard();
	}
	VCardVersion version = writer->Version();
	Selection selection = Select(kept.properties);
	writer->BeginCard();
	// First, so that it is the card's UID whatever other UIDs are kept.
	writer->Write(
	    VCardProperty { "", "UID", {}, record.uid.empty() ? NewUid() : record.uid }, version);
	// FN is written even for an empty name.
	if (selection[kFieldName] < 0)
		writer->Write(Generate(kFieldName, record.fields, version), version);
	for (int32 index = 0; index < int32(kept.properties.size()); index++) {
		const VCardProperty& property = kept.properties[size_t(index)];
		VCardProperty updated;
		if (Update(property, selection, index, record.fields, kept.syntax, &updated))
			writer->Write(updated, kept.syntax);
	}
	// Starts behind the name, which is already written. A selected field is skipped even if Update
	// dropped its property, since its text is then empty.
	for (int32 field = kFieldNickname; field < kPersonFieldCount; field++) {
		bool address = IsAddressField(field);
		// The address field stands for all five, so the other four never write an ADR of their
		// own.
		if (selection[field] >= 0 || (address && field != kFieldAddress))
			continue;
		bool text = !record.fields[field].empty();
		// Looks at the other address fields too, so that a contact with only a city still gets its
		// ADR.
		for (int32 other = kFieldCity; address && other <= kFieldCountry; other++)
			text = text || !record.fields[other].empty();
		if (text)
			writer->Write(Generate(field, record.fields, version), version);
	}
	// N and PHOTO were left out of the kept text when they could be made again, and here they are.
	if (kept.Find("N") == nullptr)
		writer->Write(DerivedN(record.fields[kFieldName], version), version);
	if (kept.Find("PHOTO") == nullptr && !iconPng.empty())
		writer->Write(Photo(iconPng, version), version);
	writer->EndCard();
}

VCardProperty
VCardMapping::Generate(int32 field, const ContactFields& fields, VCardVersion syntax)
{
	static const char* const kNames[kPersonFieldCount] = { "FN", "NICKNAME", "ORG", "ADR", "ADR",
		"ADR", "ADR", "ADR", "TEL", "TEL", "TEL", "EMAIL", "URL", "CATEGORIES" };
	static const char* const kTelTypes[] = { "home", "work", "fax" };
	VCardProperty property;
	// A field out of range gives a property without a name.
	if (field < 0 || field >= kPersonFieldCount)
		return property;
	property.name = kNames[field];
	if (field >= kFieldHomePhone && field <= kFieldFax)
		property.parameters = { { "TYPE", { kTelTypes[field - kFieldHomePhone] } } };
	if (!IsAddressField(field)) {
		SetField(&property, field, fields[field], syntax);
		return property;
	}
	// Six semicolons make seven components. The loop fills the last five, and the post office box
	// and extended address stay empty.
	property.value = ";;;;;;";
	for (int32 part = kFieldAddress; part <= kFieldCountry; part++)
		SetField(&property, part, fields[part], syntax);
	return property;
}

std::string
VCardMapping::Keep(const std::vector<VCardProperty>& properties, VCardVersion syntax)
{
	// No text at all stands for no properties, and ReadKept takes it the same way.
	if (properties.empty())
		return std::string();
	// The VERSION line is what tells VCardReader the syntax when ReadKept reads the text back.
	std::string kept = syntax == VCardVersion::k30 ? "VERSION:3.0\r\n" : "VERSION:4.0\r\n";
	for (const VCardProperty& property : properties)
		kept += VCardWriter::Line(property) + "\r\n";
	return kept;
}

// The text is wrapped as a card and goes through the ordinary reader. Exactly one good card must
// come out, so kept text that closes the card early is refused. On failure the card is left empty.
bool
VCardMapping::ReadKept(const std::string& kept, VCard* card)
{
	*card = VCard();
	if (kept.empty())
		return true;
	std::vector<VCardReadItem> items
	    = VCardReader::Read("BEGIN:VCARD\r\n" + kept + "END:VCARD\r\n");
	if (items.size() != 1 || !items[0].ok)
		return false;
	*card = std::move(items[0].card);
	return true;
}

std::string
VCardMapping::NewUid()
{
	uint8_t bytes[16] = {};
	size_t filled = 0;
	// getrandom may deliver fewer bytes than asked for or be interrupted, so the loop goes on
	// until all 16 are filled.
	while (filled < sizeof(bytes)) {
		ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
		if (got > 0)
			filled += size_t(got);
	}
	return UuidText(bytes, 4);
}

std::string
VCardMapping::UidOf(const VCard& card)
{
	// FNV-1a over 128 bits: the same card always gets the same UID.
	const unsigned __int128 prime = (unsigned __int128)(1) << 88 | 0x13b;
	unsigned __int128 hash
	    = (unsigned __int128)(0x6c62272e07bb0142ull) << 64 | 0x62b821756295c58dull;
	// The hash covers the kept form of every property, so their order counts, and a change to Keep
	// or VCardWriter::Line changes the UIDs made here.
	std::string text = Keep(card.properties, card.syntax);
	for (char c : text) {
		hash ^= uint8_t(c);
		hash *= prime;
	}
	uint8_t bytes[16];
	// Most significant byte first: index 0 takes bits 120 to 127, index 15 bits 0 to 7.
	for (int index = 0; index < 16; index++)
		bytes[index] = uint8_t(hash >> (8 * (15 - index)));
	return UuidText(bytes, 8);
}

std::string
VCardMapping::UuidText(uint8_t* bytes, int version)
{
	// The version replaces the upper four bits, so with version 4 0xab becomes 0x4b. The next line
	// sets the top two bits to binary 10, turning 0xff into 0xbf. Both change the caller's array.
	bytes[6] = uint8_t((bytes[6] & 0x0f) | (version << 4));
	bytes[8] = uint8_t((bytes[8] & 0x3f) | 0x80);
	static const char kHex[] = "0123456789abcdef";
	std::string uid = "urn:uuid:";
	for (size_t index = 0; index < 16; index++) {
		// Dashes before these bytes give the 8-4-4-4-12 digit groups.
		if (index == 4 || index == 6 || index == 8 || index == 10)
			uid += '-';
		uid += kHex[bytes[index] >> 4];
		uid += kHex[bytes[index] & 15];
	}
	return uid;
}

// "Jane Q.  Doe " gives "Doe;Jane Q.;;;": the end is trimmed first, so that the last blank stands
// before a word, and then both ends of the given part. A single word becomes the family name, and
// an empty name gives ";;;;".
VCardProperty
VCardMapping::DerivedN(const std::string& name, VCardVersion syntax)
{
	size_t end = name.find_last_not_of(' ');
	std::string trimmed = end == std::string::npos ? std::string() : name.substr(0, end + 1);
	size_t blank = trimmed.rfind(' ');
	std::string family = blank == std::string::npos ? trimmed : trimmed.substr(blank + 1);
	std::string given = blank == std::string::npos ? std::string() : trimmed.substr(0, blank);
	size_t start = given.find_first_not_of(' ');
	given = start == std::string::npos ? std::string() : given.substr(start);
	end = given.find_last_not_of(' ');
	given = end == std::string::npos ? std::string() : given.substr(0, end + 1);
	VCardProperty n;
	n.name = "N";
	n.value = VCardText::Escape(family, syntax, Place::kComponent) + ";"
	    + VCardText::Escape(given, syntax, Place::kComponent) + ";;;";
	return n;
}
