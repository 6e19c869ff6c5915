// Shared pieces of the file panel tests: the alert a panel puts up, an
// answer to it, and the rows of a table of refused names.
#pragma once

#include <ostream>

#include <interface/Alert.h>
#include <interface/FilePanelWindow.h>

#include "ControlsTestSupport.h"

namespace controls_test {

// The alert the panel shows, once it is on the screen; null when none came.
inline BAlert*
PanelQuestion(FilePanelWindow* panel)
{
	BAlert* alert = nullptr;
	WaitUntil([&] {
		BMessenger question = Locked(panel, [&] { return panel->Question(); });
		alert = dynamic_cast<BAlert*>(BLooper::LooperForToken(question.LooperToken()));
		return alert != nullptr && headless::Surface(alert) != 0;
	});
	return alert != nullptr && headless::Surface(alert) != 0 ? alert : nullptr;
}

// Presses a key in the alert and waits until it has gone and the panel has
// handled the answer.
inline void
AnswerPanelQuestion(FilePanelWindow* panel, BAlert* alert, char key)
{
	int32 token = alert->Token();
	headless::Start()->InjectKey(headless::Surface(alert), std::string(1, key));
	EXPECT_TRUE(WaitUntil([&] { return BLooper::LooperForToken(token) == nullptr; }));
	headless::Flush(panel);
	headless::Flush(panel);
}

// A name the panel refuses, and what the refusal says.
struct RefusedName {
	const char* name;
	const char* typed;
	const char* says;
};

inline std::ostream&
operator<<(std::ostream& out, const RefusedName& c)
{
	return out << c.name;
}

} // namespace controls_test
