/*
 * Packs a sync's outcome into a flattened message and rebuilds it from one, both directions
 * walking one table of names and member pointers, so that a count added there is written and read
 * alike.
 */
#include "sync/SyncReport.h"

#include <app/Message.h>

namespace {

constexpr uint32 kReportWhat = FourCC("PZsr");

struct Count {
	const char* name;
	int32 SyncSummary::*field;
};

constexpr Count kCounts[] = {
	{ "sent", &SyncSummary::sent },
	{ "received", &SyncSummary::received },
	{ "deleted", &SyncSummary::deleted },
	{ "merged", &SyncSummary::merged },
	{ "conflicts", &SyncSummary::conflicts },
};

} // namespace

std::string
SyncReport::Flatten() const
{
	BMessage message(kReportWhat);
	message.AddBool("synced", synced);
	message.AddString("problem", problem);
	for (const Count& count : kCounts)
		message.AddInt32(count.name, summary.*count.field);
	for (const std::string& line : summary.problems)
		message.AddString("problems", line);
	std::string bytes;
	message.Flatten(&bytes);
	return bytes;
}

bool
SyncReport::Unflatten(const std::string& bytes)
{
	BMessage message;
	// Bytes that fail this test leave the object as it was, since the reset comes after it.
	if (message.Unflatten(bytes) != B_OK || message.what != kReportWhat)
		return false;
	*this = SyncReport();
	// The one field that must be there: a missing count reads as 0.
	if (message.FindBool("synced", &synced) != B_OK)
		return false;
	message.FindString("problem", &problem);
	for (const Count& count : kCounts)
		summary.*count.field = message.GetInt32(count.name, 0);
	std::string line;
	for (int32 at = 0; message.FindString("problems", at, &line) == B_OK; at++)
		summary.problems.push_back(line);
	return true;
}
