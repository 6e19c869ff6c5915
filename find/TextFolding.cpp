#include "find/TextFolding.h"

#include "find/UnicodeText.h"

std::string
TextFolding::Fold(const std::string& text)
{
	// Plain ASCII is the common case and needs no decomposition.
	bool ascii = true;
	for (unsigned char byte : text)
		ascii &= byte < 0x80;
	if (ascii) {
		std::string folded(text);
		for (char& byte : folded) {
			if (byte >= 'A' && byte <= 'Z')
				byte = char(byte - 'A' + 'a');
		}
		return folded;
	}
	const UnicodeText* unicode = UnicodeText::Get();
	return unicode != nullptr ? unicode->Fold(text) : text;
}
