#include "find/TextFolding.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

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
	UErrorCode error = U_ZERO_ERROR;
	const icu::Normalizer2* decompose = icu::Normalizer2::getNFDInstance(error);
	icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
	icu::UnicodeString decomposed;
	if (U_SUCCESS(error))
		decomposed = decompose->normalize(source, error);
	if (U_FAILURE(error))
		decomposed = source;
	icu::UnicodeString bare;
	for (int32_t i = 0; i < decomposed.length();) {
		UChar32 c = decomposed.char32At(i);
		i += U16_LENGTH(c);
		if (u_charType(c) != U_NON_SPACING_MARK)
			bare.append(c);
	}
	bare.foldCase();
	std::string folded;
	bare.toUTF8String(folded);
	return folded;
}
