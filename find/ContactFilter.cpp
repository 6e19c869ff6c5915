/*
 * Cuts a search text into folded words and looks for each as a plain substring, anywhere and in
 * any order. The text searched must have gone through the same folding, or words would be missed.
 */
#include "find/ContactFilter.h"

#include <algorithm>

#include "find/Contact.h"
#include "find/TextFolding.h"

ContactFilter::ContactFilter(const std::string& text, const std::string& group)
    : fGroup(group)
{
	SetText(text);
}

void
ContactFilter::SetText(const std::string& text)
{
	fWords.clear();
	std::string folded = TextFolding::Fold(text);
	size_t start = 0;
	while (start < folded.size()) {
		size_t end = folded.find_first_of(" \t\n,", start);
		if (end == std::string::npos)
			end = folded.size();
		// Two separators in a row, as in "a, b", leave end == start, which makes no word.
		if (end > start)
			fWords.push_back(folded.substr(start, end - start));
		start = end + 1;
	}
}

bool
ContactFilter::Matches(const Contact& contact) const
{
	if (!fGroup.empty()
	    && std::find(contact.groups.begin(), contact.groups.end(), fGroup) == contact.groups.end())
		return false;
	return MatchesText(contact.folded);
}

bool
ContactFilter::MatchesText(std::string_view folded) const
{
	for (const std::string& word : fWords) {
		if (folded.find(word) == std::string::npos)
			return false;
	}
	return true;
}

bool
ContactFilter::Narrows(const ContactFilter& wider) const
{
	if (!wider.fGroup.empty() && wider.fGroup != fGroup)
		return false;
	for (const std::string& word : wider.fWords) {
		// "ann" narrows "an": whatever holds "ann" holds "an" too. A wider filter without words
		// passes at once.
		bool inside = std::any_of(fWords.begin(), fWords.end(),
		    [&](const std::string& ours) { return ours.find(word) != std::string::npos; });
		if (!inside)
			return false;
	}
	return true;
}
