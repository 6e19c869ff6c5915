// The program among other programs, with a window manager (openbox) and
// without one: a later start without words brings the window the user had
// active last to the front and ends its launcher's startup notification;
// the save panel and alerts belong to the window that asked; the window a
// quit asks about comes to the front first; every window shows the icon.
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <storage/Node.h>

#include "EndToEndFixture.h"

namespace {

using namespace e2e;

enum class Manager { kNone, kOpenbox };

std::string
ManagerName(const testing::TestParamInfo<Manager>& info)
{
	return info.param == Manager::kNone ? "WithoutWindowManager" : "UnderOpenbox";
}

// The window ids of an xprop line such as "…(WINDOW): window id # 0x1, 0x2",
// in decimal.
std::vector<std::string>
WindowIds(const std::string& line)
{
	std::vector<std::string> ids;
	size_t at = line.find("# ");
	while (at != std::string::npos && at < line.size()) {
		at = line.find("0x", at);
		if (at == std::string::npos)
			break;
		char* end = nullptr;
		ids.push_back(std::to_string(std::strtoul(line.c_str() + at, &end, 16)));
		at = size_t(end - line.c_str());
	}
	return ids;
}

class WindowManagerEndToEnd : public EndToEndFixture, public testing::WithParamInterface<Manager> {
protected:
	void SetUp() override
	{
		EndToEndFixture::SetUp();
		if (IsSkipped() || HasFatalFailure())
			return;
		if (GetParam() == Manager::kOpenbox)
			StartOpenbox();
	}

	void TearDown() override
	{
		EndToEndFixture::TearDown();
		if (fManager > 0) {
			kill(fManager, SIGKILL);
			waitpid(fManager, nullptr, 0);
		}
	}

	void StartOpenbox()
	{
		if (std::system("command -v openbox >/dev/null") != 0)
			GTEST_SKIP() << "openbox is needed";
		std::string display = "DISPLAY=" + fXvfb.Display();
		std::string home = "HOME=" + Home();
		char* envp[] = { display.data(), home.data(), nullptr };
		char* argv[] = { const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"), nullptr };
		fX.ShowProbeWindow();
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		std::string log = fScratch.Root() + "/openbox.log";
		posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT, 0644);
		posix_spawn_file_actions_adddup2(&actions, 1, 2);
		int spawned = posix_spawnp(&fManager, "openbox", &actions, nullptr, argv, envp);
		posix_spawn_file_actions_destroy(&actions);
		ASSERT_EQ(spawned, 0);
		ASSERT_TRUE(WaitUntil([&] { return !RootWindows("_NET_SUPPORTING_WM_CHECK").empty(); }))
		    << "openbox did not start";
		ASSERT_TRUE(fX.WaitUntilProbeIsManaged()) << "openbox never took a window";
	}

	std::string X(const std::string& command)
	{
		return Output("DISPLAY='" + fXvfb.Display() + "' " + command + " 2>/dev/null");
	}

	std::vector<std::string> RootWindows(const std::string& property)
	{
		return WindowIds(X("xprop -root " + property));
	}

	// The program's windows are found by title whether or not a window
	// manager has framed them.
	std::string Client(const std::string& title)
	{
		std::string found;
		WaitUntil([&] {
			found = X("xdotool search --onlyvisible --name '^" + title + "$' | tail -n 1");
			return !found.empty();
		});
		return found;
	}

	// A shown window that belongs to the owner (WM_TRANSIENT_FOR), waited
	// for; empty when none showed.
	std::string OwnedBy(const std::string& owner)
	{
		std::string owned;
		WaitUntil([&] {
			std::vector<std::string> candidates = RootWindows("_NET_CLIENT_LIST");
			for (const ShownWindow& window : fX.VisibleWindows())
				candidates.push_back(window.id);
			for (const std::string& window : candidates) {
				if (TransientFor(window) == owner)
					owned = window;
			}
			return !owned.empty();
		});
		return owned;
	}

	// Bottom first.
	std::vector<std::string> Stacking()
	{
		if (GetParam() == Manager::kOpenbox)
			return RootWindows("_NET_CLIENT_LIST_STACKING");
		std::vector<std::string> ids;
		for (const ShownWindow& window : fX.VisibleWindows())
			ids.push_back(window.id);
		return ids;
	}

	bool IsAbove(const std::string& upper, const std::string& lower)
	{
		std::vector<std::string> stacking = Stacking();
		auto top = std::find(stacking.begin(), stacking.end(), upper);
		auto bottom = std::find(stacking.begin(), stacking.end(), lower);
		return top != stacking.end() && bottom != stacking.end() && top > bottom;
	}

	bool IsOnTop(const std::string& window)
	{
		std::vector<std::string> stacking = Stacking();
		return !stacking.empty() && stacking.back() == window;
	}

	std::string Active()
	{
		if (GetParam() == Manager::kOpenbox) {
			std::vector<std::string> active = RootWindows("_NET_ACTIVE_WINDOW");
			return active.empty() ? std::string() : active.front();
		}
		return X("xdotool getwindowfocus");
	}

	void Activate(const std::string& window)
	{
		Xdo((GetParam() == Manager::kOpenbox ? "windowactivate --sync " : "windowfocus --sync ")
		    + window);
		WaitUntil([&] { return Active() == window; });
		WaitForIdle();
	}

	// The whole window on the screen, as xdotool reads it: x, y, width,
	// height.
	BRect ScreenFrame(const std::string& window)
	{
		std::string shell = X("xdotool getwindowgeometry --shell " + window);
		int values[4] = { 0, 0, 0, 0 };
		const char* names[4] = { "X=", "Y=", "WIDTH=", "HEIGHT=" };
		for (int i = 0; i < 4; i++) {
			size_t at = shell.find(names[i]);
			if (at != std::string::npos)
				values[i] = std::atoi(shell.c_str() + at + std::strlen(names[i]));
		}
		return BRect(values[0], values[1], values[0] + values[2] - 1, values[1] + values[3] - 1);
	}

	// A later start with the scratch environment, a launcher's startup id
	// and these words; its output ends with "exit N".
	std::string StartAgain(const std::vector<std::string>& words, const std::string& startupId)
	{
		std::string command = "env -i";
		for (const std::string& variable : fScratch.Environment())
			command += " '" + variable + "'";
		for (const std::string& variable : SharedVariables())
			command += " '" + variable + "'";
		command += " DISPLAY='" + fXvfb.Display() + "' PATH=/usr/bin:/bin";
		command += " DESKTOP_STARTUP_ID='" + startupId + "' timeout 30 '" + fProgram + "'";
		for (const std::string& word : words)
			command += " '" + word + "'";
		return Output(command + " 2>&1; echo \"exit $?\"");
	}

	std::string MakePerson(const std::string& name)
	{
		std::filesystem::create_directories(Home() + "/people");
		std::string path = Home() + "/people/" + name;
		std::ofstream(path).flush();
		// A file without any contact field would open with an alert first.
		BNode(path.c_str()).WriteAttr("META:name", B_STRING_TYPE, 0, name.c_str(), name.size() + 1);
		return path;
	}

	// Windows cascade over each other: the one typed into comes up first.
	void TypeInto(const std::string& window, int row, const std::string& text)
	{
		Xdo("windowraise " + window);
		Activate(window);
		TypeIntoRow(window, row, text);
	}

	// Whether the window manager still runs, and what it said: a window
	// it never maps leaves the program waiting for the map.
	std::string ManagerState()
	{
		if (fManager <= 0)
			return "no window manager\n";
		int status = 0;
		pid_t ended = waitpid(fManager, &status, WNOHANG);
		std::string state = ended == 0 ? "openbox runs\n"
		                               : "openbox ended, status " + std::to_string(status) + "\n";
		if (ended > 0)
			fManager = -1;
		std::ifstream log(fScratch.Root() + "/openbox.log");
		std::string line;
		while (std::getline(log, line))
			state += "openbox: " + line + "\n";
		return state;
	}

	pid_t fManager = -1;
};

constexpr int kCityRow = 4;

TEST_P(WindowManagerEndToEnd, ASecondStartBringsTheLastActiveWindowForwardAndEndsItsStartup)
{
	fX.WatchStartupMessages();
	Start({ MakePerson("Ada"), MakePerson("Bea") });
	std::string ada = Client("Ada");
	std::string bea = Client("Bea");
	ASSERT_FALSE(ada.empty() || bea.empty()) << Describe() << ManagerState();
	Activate(ada);
	// The user turns to another program, which covers ours.
	std::string other = fX.ShowOwnWindow("Another program", { 0, 0, 1280, 1024 });
	Activate(other);
	ASSERT_TRUE(IsOnTop(other) || GetParam() == Manager::kOpenbox);

	std::string startupId = "e2e-launch_TIME" + std::to_string(fX.ServerTime());
	std::string output = StartAgain({}, startupId);
	EXPECT_NE(output.find("exit 0"), std::string::npos) << output;
	EXPECT_TRUE(WaitUntil([&] { return Active() == ada && IsOnTop(ada); }))
	    << "active " << Active() << ", Ada " << ada << ", Bea " << bea << "\n"
	    << Describe();
	EXPECT_EQ(X("xprop -id " + ada + " _NET_STARTUP_ID"),
	    "_NET_STARTUP_ID(UTF8_STRING) = \"" + startupId + "\"");
	std::string removal = "remove: ID=\"" + startupId + "\"";
	EXPECT_TRUE(WaitUntil([&] {
		std::vector<std::string> messages = fX.StartupMessages();
		return std::find(messages.begin(), messages.end(), removal) != messages.end();
	})) << "the launcher's startup notification did not end";
	// Nothing new opened in its place.
	EXPECT_TRUE(FindWindows("New Person").empty());
}

TEST_P(WindowManagerEndToEnd, ThePanelAndItsAlertBelongToTheWindowThatAskedAndShowTheIcon)
{
	MakePerson("Ada");
	Start({ "META:name Ada" });
	std::string person = Client("New Person");
	ASSERT_FALSE(person.empty()) << Describe();
	EXPECT_EQ(TransientFor(person), "") << "a person window belongs to no other window";
	TypeInto(person, kCityRow, "London");
	Key(person, "ctrl+s");
	std::string panel = Client("Save");
	ASSERT_FALSE(panel.empty()) << Describe();
	EXPECT_EQ(TransientFor(panel), person);
	BRect personFrame = ScreenFrame(person);
	BRect panelFrame = ScreenFrame(panel);
	float middle = (panelFrame.left + panelFrame.right) / 2;
	EXPECT_TRUE(middle >= personFrame.left && middle <= personFrame.right)
	    << "the panel is not over its window";

	// The proposed name exists: the question belongs to the panel.
	Key(panel, "Return");
	std::string alert = OwnedBy(panel);
	ASSERT_FALSE(alert.empty()) << Describe();
	EXPECT_EQ(Title(alert), "Save") << "an alert shows its window's title";
	for (const std::string& window : { person, panel, alert })
		EXPECT_NE(
		    X("xprop -id " + window + " _NET_WM_ICON").find("Icon (32 x 32)"), std::string::npos)
		    << window;
	Key(alert, "Escape");
}

TEST_P(WindowManagerEndToEnd, TheWindowAQuitAsksAboutComesToTheFrontFirst)
{
	Start({ MakePerson("Ada"), MakePerson("Bea") });
	std::string ada = Client("Ada");
	std::string bea = Client("Bea");
	ASSERT_FALSE(ada.empty() || bea.empty()) << Describe();
	TypeInto(ada, kCityRow, "London");
	ASSERT_FALSE(Client("\\*Ada").empty());
	// Another program covers both; the quit comes from Bea, which has
	// nothing to ask, so the application asks about Ada.
	std::string other = fX.ShowOwnWindow("Another program", { 0, 0, 1280, 1024 });
	Activate(other);
	ASSERT_TRUE(WaitUntil([&] { return IsAbove(other, ada); })) << Describe();
	Key(bea, "ctrl+q");
	std::string question = OwnedBy(ada);
	ASSERT_FALSE(question.empty()) << Describe();
	EXPECT_TRUE(WaitUntil([&] { return IsAbove(ada, other); }))
	    << "the window asked about stays behind\n"
	    << Describe();
	EXPECT_EQ(Title(question), "*Ada");
	BRect adaFrame = ScreenFrame(ada);
	BRect questionFrame = ScreenFrame(question);
	float middle = (questionFrame.left + questionFrame.right) / 2;
	EXPECT_TRUE(middle >= adaFrame.left && middle <= adaFrame.right)
	    << "the question is not over its window";
	Key(question, "Escape");
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowManagerEndToEnd,
    testing::Values(Manager::kNone, Manager::kOpenbox), ManagerName);

} // namespace
