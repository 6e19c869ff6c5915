// vCard files: any bytes are read without harm; every card read becomes a
// record whose export, in the card's own syntax, reads back as one card
// giving the same record, and whose export in the other version reads too.
#include <cstdlib>
#include <string>

#include "vcard/IconPng.h"
#include "vcard/VCardMapping.h"
#include "vcard/VCardReader.h"
#include "vcard/VCardWriter.h"

namespace {

std::string
Export(const ContactRecord& record, VCardVersion version)
{
	static const std::string icon = [] {
		rgb_color palette[256] = {};
		return IconPng::Encode(std::string(size_t(IconPng::kSide) * IconPng::kSide, '\0'), palette);
	}();
	VCardWriter writer(version);
	VCardMapping::WriteCard(record, icon, &writer);
	return writer.TakeBytes();
}

VCard
ReadBack(const std::string& bytes)
{
	auto items = VCardReader::Read(bytes);
	if (items.size() != 1 || !items[0].ok)
		abort();
	return items[0].card;
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string bytes(reinterpret_cast<const char*>(data), size);
	for (const VCardReadItem& item : VCardReader::Read(bytes)) {
		if (!item.ok)
			continue;
		ContactRecord record = VCardMapping::FromCard(item.card);
		VCardVersion own = item.card.syntax;
		if (!(VCardMapping::FromCard(ReadBack(Export(record, own))) == record))
			abort();
		VCardVersion other = own == VCardVersion::k30 ? VCardVersion::k40 : VCardVersion::k30;
		VCardMapping::FromCard(ReadBack(Export(record, other)));
	}
	return 0;
}
