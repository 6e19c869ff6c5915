#include "find/SearchHistory.h"

#include "find/ContactList.h"

namespace {

// Enough for a name typed and taken back letter by letter.
constexpr size_t kKeptAnswers = 32;

bool
Same(const ContactFilter& a, const ContactFilter& b)
{
	return a.Words() == b.Words() && a.Group() == b.Group();
}

} // namespace

std::vector<size_t>
SearchHistory::Matching(const ContactList& list, const ContactFilter& filter)
{
	for (auto answer = fAnswers.rbegin(); answer != fAnswers.rend(); answer++) {
		if (Same(answer->filter, filter))
			return answer->matching;
	}
	std::vector<size_t> matching;
	auto wider = fAnswers.rbegin();
	while (wider != fAnswers.rend() && !filter.Narrows(wider->filter))
		wider++;
	if (wider != fAnswers.rend())
		matching = list.Matching(filter, wider->matching);
	else
		matching = list.Matching(filter);
	Keep(filter, matching);
	return matching;
}

void
SearchHistory::Keep(const ContactFilter& filter, const std::vector<size_t>& matching)
{
	if (fAnswers.size() >= kKeptAnswers)
		fAnswers.pop_front();
	fAnswers.push_back({ filter, matching });
}
