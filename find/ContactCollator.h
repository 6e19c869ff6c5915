// The order of contacts in the list and in the terminal's answers: by name
// as the user's language sorts ("Ärger" beside "Arger" in German, after "Z"
// in Swedish), through ICU's collation (see UnicodeText). It makes sort keys, compared as
// bytes, so that sorting costs one key per contact, not one collation per
// comparison. It does not fold text for searching.
#pragma once

#include <memory>
#include <string>

class UnicodeCollation;

class ContactCollator {
public:
	// locale as in "de_DE.UTF-8"; empty: the one the environment names
	// (LC_ALL, LC_COLLATE, LANG).
	explicit ContactCollator(const std::string& locale = std::string());
	~ContactCollator();
	ContactCollator(const ContactCollator&) = delete;
	ContactCollator& operator=(const ContactCollator&) = delete;

	// Bytes that compare as the texts collate.
	std::string SortKey(const std::string& text) const;
	// The same order, for another thread: collators are cheap to clone,
	// and a clone shares nothing another thread changes. nullptr when no
	// clone could be made.
	std::unique_ptr<ContactCollator> Clone() const;

	// "de_DE" from "de_DE.UTF-8@euro"; "" for "C" and "POSIX".
	static std::string LocaleName(const std::string& environmentValue);
	static std::string EnvironmentLocale();

private:
	explicit ContactCollator(std::unique_ptr<UnicodeCollation> collation);

	std::unique_ptr<UnicodeCollation> fCollation;
};
