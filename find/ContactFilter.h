// What the search field and the group pop-up ask for: the text is cut into
// words at blanks and commas, and a contact matches when every word, folded,
// occurs in one of its fields or its file name, and when it is in the
// chosen group (if any). An empty text matches every contact.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Contact;

class ContactFilter {
public:
	ContactFilter() = default;
	explicit ContactFilter(const std::string& text, const std::string& group = std::string());

	void SetText(const std::string& text);
	// Empty: every group.
	void SetGroup(const std::string& group) { fGroup = group; }
	const std::vector<std::string>& Words() const { return fWords; }
	const std::string& Group() const { return fGroup; }

	bool Matches(const Contact& contact) const;
	// True when every contact this filter lets through the wider one lets
	// through too (the same group or any, each of its words inside one of
	// ours): typing on only narrows, so only the last matches need a look.
	bool Narrows(const ContactFilter& wider) const;
	// Only the words, against text folded as Contact::folded is; a contact
	// that fails this fails Matches too.
	bool MatchesText(std::string_view folded) const;

private:
	std::vector<std::string> fWords;
	std::string fGroup;
};
