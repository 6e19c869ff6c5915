/*
 * Puts a sync's counts into one line of text, in which only the conflicts change their word: "1
 * conflict", but "0 conflicts".
 */
#include "sync/SyncSummary.h"

namespace {

std::string
Plural(int32 count, const char* one, const char* many)
{
	return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string
SyncSummary::Line() const
{
	return std::to_string(sent) + " sent, " + std::to_string(received) + " received, "
	    + std::to_string(deleted) + " deleted, " + std::to_string(merged) + " merged, "
	    + Plural(conflicts, "conflict", "conflicts");
}
