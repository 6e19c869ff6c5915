// The module people-zem-unicode.so: folding and collation through ICU.
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "find/UnicodeText.h"

namespace {

class IcuCollation : public UnicodeCollation {
public:
	// Takes ownership of collator.
	explicit IcuCollation(icu::Collator* collator)
	    : fCollator(collator)
	{ }

	std::string SortKey(const std::string& text) const override
	{
		icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
		std::string key(64, '\0');
		int32_t length = fCollator->getSortKey(
		    source, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
		// getSortKey returns the length it needs even when the buffer is too small. A key of 90
		// bytes fails the first call's 64, is made again in full, and ends as 89 without its NUL.
		if (length > int32_t(key.size())) {
			key.resize(size_t(length));
			length = fCollator->getSortKey(source, reinterpret_cast<uint8_t*>(key.data()), length);
		}
		// The key ends in a NUL that is no part of the order.
		key.resize(length > 0 ? size_t(length - 1) : 0);
		return key;
	}

	std::unique_ptr<UnicodeCollation> Clone() const override
	{
		icu::Collator* copy = fCollator->clone();
		return copy != nullptr ? std::make_unique<IcuCollation>(copy) : nullptr;
	}

private:
	std::unique_ptr<icu::Collator> fCollator;
};

class IcuText : public UnicodeText {
public:
	std::string Fold(const std::string& text) const override
	{
		UErrorCode error = U_ZERO_ERROR;
		// A shared instance that ICU owns; it must not be deleted.
		const icu::Normalizer2* decompose = icu::Normalizer2::getNFDInstance(error);
		icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
		icu::UnicodeString decomposed;
		if (U_SUCCESS(error))
			decomposed = decompose->normalize(source, error);
		// Without decomposition the text is still case folded, but precomposed letters keep their
		// accents.
		if (U_FAILURE(error))
			decomposed = source;
		icu::UnicodeString bare;
		for (int32_t i = 0; i < decomposed.length();) {
			UChar32 c = decomposed.char32At(i);
			// Steps by whole code points: a character beyond U+FFFF takes two units.
			i += U16_LENGTH(c);
			// "é" has become "e" and U+0301 by now, and only the mark is dropped. Spacing marks
			// are another category and stay.
			if (u_charType(c) != U_NON_SPACING_MARK)
				bare.append(c);
		}
		bare.foldCase();
		std::string folded;
		bare.toUTF8String(folded);
		return folded;
	}

	std::unique_ptr<UnicodeCollation> Collation(const std::string& locale) const override
	{
		UErrorCode error = U_ZERO_ERROR;
		icu::Locale where = locale.empty() ? icu::Locale::getRoot() : icu::Locale(locale.c_str());
		std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(where, error));
		// Falling back to a parent locale or the root is only a warning in ICU, so a locale
		// without rules of its own still gets a collation.
		if (U_FAILURE(error) || collator == nullptr)
			return nullptr;
		// Tertiary strength: "anna" and "Anna" sort together but not as
		// equal, so the order does not depend on how they came in.
		collator->setStrength(icu::Collator::TERTIARY);
		return std::make_unique<IcuCollation>(collator.release());
	}
};

} // namespace

// C linkage keeps the name unmangled, as dlsym looks it up by kEntryName.
extern "C" __attribute__((visibility("default"))) const UnicodeText*
ZemUnicodeText()
{
	// Holds no state, so all callers can share it.
	static const IcuText sText;
	return &sText;
}
