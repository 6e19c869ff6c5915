#include "find/SearchHistory.h"

#include "find/ContactList.h"

namespace {

// Enough for a name typed and taken back letter by letter; the oldest go
// once all of them together hold more positions than this, so that the
// history stays small beside the list.
constexpr size_t kKeptAnswers = 32;
constexpr size_t kKeptPositions = 65536;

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
	fAnswers.push_back({ filter, matching });
	fKept += matching.size();
	while (fAnswers.size() > 1 && (fAnswers.size() > kKeptAnswers || fKept > kKeptPositions)) {
		fKept -= fAnswers.front().matching.size();
		fAnswers.pop_front();
	}
}
