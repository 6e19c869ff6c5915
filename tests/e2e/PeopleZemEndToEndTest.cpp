// The real program on a private X server, driven by real X input: start it
// with a name and a group, type into two fields, save through the panel,
// quit; the new file in ~/people carries the fourteen fields, the type and
// both icons; started again on that file, the values are back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "OS.h"
#include "common/Headless.h"
#include "common/Xvfb.h"
#include "person/PersonFields.h"

extern char** environ;

namespace {

// The person window's content with every field shown is 380 pixels below
// the menu bar; its text boxes end 9 pixels before its right edge.
constexpr int kViewHeight = 380;
constexpr int kBoxRightMargin = 40;

std::string
Output(const std::string& command)
{
	std::string text;
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return text;
	char buffer[4096];
	size_t read;
	while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		text.append(buffer, read);
	pclose(pipe);
	while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
		text.pop_back();
	return text;
}

bool
WaitUntil(const std::function<bool()>& condition, bigtime_t timeout = 10000000)
{
	bigtime_t end = system_time() + timeout;
	while (!condition()) {
		if (system_time() > end)
			return false;
		snooze(20000);
	}
	return true;
}

class PeopleZemEndToEnd : public testing::Test {
protected:
	void SetUp() override
	{
		fProgram = std::string(ZEM_BINARY_DIR) + "/people-zem";
		ASSERT_TRUE(std::filesystem::exists(fProgram)) << "build people-zem first";
		if (fXvfb.Start() != B_OK)
			GTEST_SKIP() << "no X server for this test: " << fXvfb.ErrorText();
		if (std::system("command -v xdotool >/dev/null && command -v getfattr >/dev/null") != 0)
			GTEST_SKIP() << "xdotool and getfattr are needed";
		std::string pattern = std::filesystem::temp_directory_path().string() + "/e2e-XXXXXX";
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		fRoot = pattern;
		for (const char* name : {"home", "config", "cache", "run"}) {
			std::filesystem::create_directories(fRoot + "/" + name);
			std::filesystem::permissions(fRoot + "/" + name, std::filesystem::perms::owner_all);
		}
	}

	void TearDown() override
	{
		Stop();
		fXvfb.Stop();
		if (!fRoot.empty())
			std::filesystem::remove_all(fRoot);
	}

	std::string Home() const { return fRoot + "/home"; }

	void Start(const std::vector<std::string>& words)
	{
		std::vector<std::string> environment = {"HOME=" + Home(), "XDG_CONFIG_HOME=" + fRoot + "/config",
			"XDG_CACHE_HOME=" + fRoot + "/cache", "XDG_RUNTIME_DIR=" + fRoot + "/run",
			"DISPLAY=" + fXvfb.Display(), "PATH=/usr/bin:/bin"};
		// A sanitizer build's program must report by the same rules as the test.
		for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
			if (const char* value = getenv(name))
				environment.push_back(std::string(name) + "=" + value);
		}
		std::vector<char*> envp;
		for (std::string& each : environment)
			envp.push_back(each.data());
		envp.push_back(nullptr);
		std::vector<std::string> args = {fProgram};
		args.insert(args.end(), words.begin(), words.end());
		std::vector<char*> argv;
		for (std::string& each : args)
			argv.push_back(each.data());
		argv.push_back(nullptr);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		std::string log = fRoot + "/program.log";
		posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
		posix_spawn_file_actions_adddup2(&actions, 1, 2);
		ASSERT_EQ(posix_spawn(&fPid, fProgram.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
		posix_spawn_file_actions_destroy(&actions);
	}

	// True once the program has ended by itself.
	bool WaitForExit(bigtime_t timeout = 10000000)
	{
		int status = 0;
		bool ended = WaitUntil([&] { return waitpid(fPid, &status, WNOHANG) == fPid; }, timeout);
		if (ended)
			fPid = -1;
		return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
	}

	void Stop()
	{
		if (fPid <= 0)
			return;
		kill(fPid, SIGKILL);
		waitpid(fPid, nullptr, 0);
		fPid = -1;
	}

	// The X id of the window with exactly this title.
	std::string FindWindow(const std::string& title)
	{
		return Output("timeout 10 xdotool search --sync --name '^" + title + "$' 2>/dev/null | head -1");
	}

	bool WaitForTitle(const std::string& window, const std::string& title)
	{
		return WaitUntil([&] { return Output("xdotool getwindowname " + window) == title; });
	}

	void Geometry(const std::string& window, int* width, int* height)
	{
		std::istringstream in(Output("xdotool getwindowgeometry --shell " + window));
		std::string line;
		while (std::getline(in, line)) {
			if (line.rfind("WIDTH=", 0) == 0)
				*width = std::stoi(line.substr(6));
			if (line.rfind("HEIGHT=", 0) == 0)
				*height = std::stoi(line.substr(7));
		}
	}

	// Clicks into the text box of the field in the given row (0 the name),
	// at its right end so that typing appends.
	void TypeIntoRow(const std::string& window, int row, const std::string& text)
	{
		int width = 0;
		int height = 0;
		Geometry(window, &width, &height);
		int menuBar = height - kViewHeight;
		int x = width - kBoxRightMargin;
		int y = menuBar + 1 + 10 + 26 * row + 8;
		Xdo("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y)
			+ " click 1");
		snooze(100000);
		Xdo("type --delay 30 '" + text + "'");
		snooze(100000);
	}

	// Real key presses for the window. Without a window manager nobody
	// hands the focus back once the save panel hides, so the test does
	// what a window manager would; the pointer rests in the window's
	// bottom-left margin, which holds nothing.
	void Key(const std::string& window, const std::string& keys)
	{
		int width = 0;
		int height = 0;
		Geometry(window, &width, &height);
		Xdo("windowfocus --sync " + window);
		Xdo("mousemove --window " + window + " 2 " + std::to_string(height - 3));
		snooze(100000);
		Xdo("key " + keys);
		snooze(100000);
	}

	void Xdo(const std::string& arguments)
	{
		std::string command = "xdotool " + arguments;
		ASSERT_EQ(std::system(command.c_str()), 0) << command;
	}

	std::string Attributes(const std::string& path)
	{
		return Output("getfattr -d -e text '" + path + "' 2>/dev/null");
	}

	XvfbServer fXvfb;
	std::string fProgram;
	std::string fRoot;
	pid_t fPid = -1;
	TestReaper fReaper{120, "the end-to-end test"};
};

TEST_F(PeopleZemEndToEnd, CreateSaveQuitAndOpenAgain)
{
	Start({"META:name Jane Doe", "META:group Friends"});
	std::string window = FindWindow("New Person");
	ASSERT_FALSE(window.empty()) << "no person window on " << fXvfb.Display();
	TypeIntoRow(window, 0, " Smith");
	TypeIntoRow(window, 4, "Paris");
	ASSERT_TRUE(WaitForTitle(window, "*New Person"));

	// Ctrl+S on a new person opens the save panel with the name proposed.
	Key(window, "ctrl+s");
	std::string panel = FindWindow("Save");
	ASSERT_FALSE(panel.empty()) << "no save panel";
	Key(panel, "Return");
	std::string path = Home() + "/people/Jane Doe Smith";
	ASSERT_TRUE(WaitUntil([&] { return Attributes(path).find("user.META:city=\"Paris\"") != std::string::npos; }))
		<< Attributes(path);
	ASSERT_TRUE(WaitForTitle(window, "Jane Doe Smith"));
	Key(window, "ctrl+q");
	ASSERT_TRUE(WaitForExit()) << "the program did not end by itself";

	std::string attributes = Attributes(path);
	for (const char* attribute : kPersonAttributes)
		EXPECT_NE(attributes.find(std::string("user.") + attribute + "="), std::string::npos) << attribute;
	EXPECT_NE(attributes.find("user.META:name=\"Jane Doe Smith\""), std::string::npos) << attributes;
	EXPECT_NE(attributes.find("user.META:group=\"Friends\""), std::string::npos) << attributes;
	EXPECT_NE(attributes.find("user.mime_type=\"application/x-person\""), std::string::npos) << attributes;
	EXPECT_NE(attributes.find("user.BEOS:L:STD_ICON="), std::string::npos);
	EXPECT_NE(attributes.find("user.BEOS:M:STD_ICON="), std::string::npos);

	// Again, on the file: the title is the file's name; a save (which
	// writes every field from the window) keeps what was read back.
	Start({path});
	window = FindWindow("Jane Doe Smith");
	ASSERT_FALSE(window.empty()) << "the file's window did not open";
	TypeIntoRow(window, 1, "JD");
	ASSERT_TRUE(WaitForTitle(window, "*Jane Doe Smith"));
	Key(window, "ctrl+s");
	ASSERT_TRUE(WaitUntil([&] { return Attributes(path).find("user.META:nickname=\"JD\"") != std::string::npos; }))
		<< Attributes(path);
	attributes = Attributes(path);
	EXPECT_NE(attributes.find("user.META:name=\"Jane Doe Smith\""), std::string::npos) << attributes;
	EXPECT_NE(attributes.find("user.META:city=\"Paris\""), std::string::npos) << attributes;
	EXPECT_NE(attributes.find("user.META:group=\"Friends\""), std::string::npos) << attributes;
	ASSERT_TRUE(WaitForTitle(window, "Jane Doe Smith"));
	Key(window, "ctrl+q");
	EXPECT_TRUE(WaitForExit());
}

TEST_F(PeopleZemEndToEnd, WithoutADisplayItSaysSoAndFails)
{
	std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + Home() + "' '" + fProgram
		+ "' 2>&1; echo \"exit $?\"";
	std::string output = Output(command);
	EXPECT_NE(output.find("cannot open the display"), std::string::npos) << output;
	EXPECT_NE(output.find("exit 1"), std::string::npos) << output;
	EXPECT_EQ(Output("'" + fProgram + "' --version"), std::string("people-zem ") + ZEM_VERSION);
	EXPECT_NE(Output("'" + fProgram + "' --help").find("Usage: people-zem"), std::string::npos);
}

} // namespace
