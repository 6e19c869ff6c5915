#include "find/TextFolding.h"

#include "find/UnicodeText.h"

std::string
TextFolding::Fold(const std::string& text)
{
	return Fold(std::string(text));
}

std::string
TextFolding::Fold(std::string&& text)
{
	// Plain ASCII is the common case and needs no decomposition: it is
	// folded where it lies.
	bool ascii = true;
	for (unsigned char byte : text)
		ascii &= byte < 0x80;
	if (ascii) {
		for (char& byte : text) {
			if (byte >= 'A' && byte <= 'Z')
				byte = char(byte - 'A' + 'a');
		}
		return std::move(text);
	}
	const UnicodeText* unicode = UnicodeText::Get();
	return unicode != nullptr ? unicode->Fold(text) : text;
}
