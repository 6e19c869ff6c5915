// What finding contacts needs of ICU: folding text and collation keys. ICU
// is large to load and to relocate and a person window needs none of it, so
// it is used from a module of its own (people-zem-unicode.so), loaded the
// first time a contact list or a query needs it. These are the module's
// interfaces; TextFolding and ContactCollator are its users.
#pragma once

#include <memory>
#include <string>

class UnicodeCollation {
public:
	virtual ~UnicodeCollation() = default;
	// Bytes that compare as the texts collate.
	virtual std::string SortKey(const std::string& text) const = 0;
	// The same collation for another thread; nullptr when it cannot be made.
	virtual std::unique_ptr<UnicodeCollation> Clone() const = 0;
};

class UnicodeText {
public:
	// The module's name, and the name of the function it exports:
	// extern "C" const UnicodeText* ZemUnicodeText().
	static constexpr const char* kModuleName = "people-zem-unicode.so";
	static constexpr const char* kEntryName = "ZemUnicodeText";

	// The module's, loaded at first use; nullptr when it cannot be loaded,
	// which is said once on standard error.
	static const UnicodeText* Get();

	// Decomposed, without combining marks, case folded; UTF-8 in and out.
	virtual std::string Fold(const std::string& text) const = 0;
	// The collation of a locale ("de_DE"; "" for the root); nullptr when ICU
	// has none.
	virtual std::unique_ptr<UnicodeCollation> Collation(const std::string& locale) const = 0;

protected:
	~UnicodeText() = default;
};
