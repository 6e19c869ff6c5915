// The search field's recent answers over one state of a ContactList, so
// that a key costs what the contacts it can still match cost: typing on
// narrows the last answer, a backspace goes back to an earlier one. The
// owner forgets them whenever the list changes. It draws nothing.
#pragma once

#include <deque>
#include <vector>

#include "find/ContactFilter.h"

class ContactList;

class SearchHistory {
public:
	// The positions of the contacts the filter lets through, in order, as
	// ContactList::Matching gives them.
	std::vector<size_t> Matching(const ContactList& list, const ContactFilter& filter);
	void Forget()
	{
		fAnswers.clear();
		fKept = 0;
	}

private:
	struct Answer {
		ContactFilter filter;
		std::vector<size_t> matching;
	};

	void Keep(const ContactFilter& filter, const std::vector<size_t>& matching);

	// The newest last.
	std::deque<Answer> fAnswers;
	// Positions held by all answers together.
	size_t fKept = 0;
};
