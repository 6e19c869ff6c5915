// A failing sync alerts once: the same error on the next tries stays in
// the status lines, even when the network took a different time to fail;
// another error, or the first after a sync that completed, alerts again.
#include "syncwindow/SyncAlerts.h"

#include <gtest/gtest.h>

namespace {

TEST(SyncAlertsTest, OnlyANewErrorDeservesAnAlert)
{
	const char* refusedAfter3 = "no answer from http://127.0.0.1:9 to REPORT: Failed to connect "
	                            "to 127.0.0.1 port 9 after 3 ms: Couldn't connect to server";
	const char* refusedAfter0 = "no answer from http://127.0.0.1:9 to REPORT: Failed to connect "
	                            "to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server";
	const char* timedOut = "no answer from https://dav.example.org:443 to REPORT: Operation timed "
	                       "out after 30001 milliseconds with 0 out of 120 bytes received";
	const char* timedOutLater
	    = "no answer from https://dav.example.org:443 to REPORT: Operation "
	      "timed out after 30004 milliseconds with 0 out of 98 bytes received";
	const char* refused401 = "the server refused the user name or password (401)";
	const char* refused403 = "the server refused the user name or password (403)";
	struct Step {
		const char* error;
		bool alert;
	} steps[] = {
		{ refusedAfter3, true },
		{ refusedAfter0, false },
		{ refusedAfter3, false },
		{ timedOut, true },
		{ timedOutLater, false },
		{ refused401, true },
		{ refused403, true },
		{ refused403, false },
		{ "", false },
		{ refused403, true },
	};
	SyncAlerts alerts;
	for (const Step& step : steps)
		EXPECT_EQ(alerts.Deserves(step.error), step.alert) << step.error;
	alerts.Reset();
	EXPECT_TRUE(alerts.Deserves(refused403));
}

} // namespace
