/*
 * Runs the built program as a child process on an Xvfb display and drives it the way a user would.
 * Start() spawns it with an environment put together for the test, and the input methods send
 * xdotool commands and then wait until the program is at rest, so the next step sees their effect.
 * Windows are found by title over a separate X connection, and positions inside them come from the
 * test's own copy of the layout. The process id is shared by starting, waiting and stopping, and
 * is -1 again once the child has been reaped.
 */
#include "EndToEndFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "ProcessActivity.h"

namespace e2e {

namespace {

	// Fractions are cut off, so xdotool gets whole pixels.
	std::string Coordinates(BPoint where)
	{
		return std::to_string(int(where.x)) + " " + std::to_string(int(where.y));
	}

	std::string Describe(const WindowGeometry& frame)
	{
		return std::to_string(frame.width) + "x" + std::to_string(frame.height) + " at "
		    + std::to_string(frame.x) + "," + std::to_string(frame.y);
	}

} // namespace

// Returns what the command printed, without the line ends at its close. The exit status is
// dropped, so a failed command and a silent one both give an empty string.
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

std::string
ReadXattr(const std::string& path, const std::string& name)
{
	std::string attribute = "user." + name;
	// The first call only asks for the size. A missing attribute and an empty one both give an
	// empty string, and a symbolic link is not followed.
	ssize_t size = lgetxattr(path.c_str(), attribute.c_str(), nullptr, 0);
	if (size <= 0)
		return std::string();
	std::string value(size_t(size), '\0');
	size = lgetxattr(path.c_str(), attribute.c_str(), value.data(), value.size());
	// The attribute may change between the two calls: a shorter value is cut to its real size, and
	// one that no longer fits the buffer reads as empty.
	value.resize(size > 0 ? size_t(size) : 0);
	return value;
}

BPoint
Centre(BRect rect)
{
	// Rounded down to a whole pixel: edges 10 and 29 give 19, not 19.5.
	return BPoint(
	    float(int((rect.left + rect.right) / 2)), float(int((rect.top + rect.bottom) / 2)));
}

// #pragma mark - The program

void
EndToEndFixture::SetUp()
{
	fProgram = std::string(ZEM_BINARY_DIR) + "/people-zem";
	ASSERT_TRUE(std::filesystem::exists(fProgram)) << "build people-zem first";
	ASSERT_FALSE(fScratch.Root().empty());
	// A machine without an X server or the tools skips the test, while a program that was not
	// built fails it.
	if (fXvfb.Start() != B_OK)
		GTEST_SKIP() << "no X server for this test: " << fXvfb.ErrorText();
	if (std::system("command -v xdotool >/dev/null && command -v getfattr >/dev/null") != 0)
		GTEST_SKIP() << "xdotool and getfattr are needed";
	ASSERT_EQ(fX.Open(fXvfb.Display()), B_OK) << "cannot connect to " << fXvfb.Display();
}

void
EndToEndFixture::TearDown()
{
	// The program goes first and the server last, so neither the program nor this connection
	// outlives the display it uses. This also runs after a skipped or failed SetUp().
	Stop();
	fX.Close();
	fXvfb.Stop();
}

std::vector<std::string>
EndToEndFixture::SharedVariables()
{
	std::vector<std::string> variables;
	for (const char* name : { "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS",
	         "FONTCONFIG_FILE", "ZEM_DISPLAY_BACKEND" }) {
		// The child does not inherit the test's environment, so these are handed over by name.
		// Unset ones are left out and not passed as empty.
		if (const char* value = getenv(name))
			variables.push_back(std::string(name) + "=" + value);
	}
	return variables;
}

void
EndToEndFixture::Start(const std::vector<std::string>& words, int outputFd)
{
	std::vector<std::string> environment = fScratch.Environment();
	environment.push_back("DISPLAY=" + fXvfb.Display());
	environment.push_back("PATH=/usr/bin:/bin");
	for (const std::string& variable : SharedVariables())
		environment.push_back(variable);
	// The pointers refer into the strings of the vector above, so that vector must be complete
	// before they are taken and must live until the spawn. Both arrays end with a null pointer, as
	// posix_spawn requires.
	std::vector<char*> envp;
	for (std::string& each : environment)
		envp.push_back(each.data());
	envp.push_back(nullptr);
	std::vector<std::string> args = { fProgram };
	args.insert(args.end(), words.begin(), words.end());
	std::vector<char*> argv;
	for (std::string& each : args)
		argv.push_back(each.data());
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	std::string log = fScratch.Root() + "/program.log";
	// File actions run in the order they are added: the log must be open as descriptor 2 before
	// descriptor 1 can be made a copy of it. Appending keeps the output of an earlier start in the
	// same test.
	posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
	if (outputFd >= 0)
		posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
	else
		posix_spawn_file_actions_adddup2(&actions, 2, 1);
	ASSERT_EQ(posix_spawn(&fPid, fProgram.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
	posix_spawn_file_actions_destroy(&actions);
}

bool
EndToEndFixture::WaitForExit()
{
	int status = 0;
	bool ended = WaitUntil([&] { return waitpid(fPid, &status, WNOHANG) == fPid; });
	// Once reaped, the process id may be given to another process, so it is forgotten here and
	// Stop() cannot signal it. After a timeout it stays, for Stop() to use.
	if (ended)
		fPid = -1;
	// A crash, a non-zero exit status and a timeout all count as false.
	return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void
EndToEndFixture::Stop()
{
	if (fPid <= 0)
		return;
	kill(fPid, SIGKILL);
	// The kill cannot be caught, so this wait ends, and it keeps the child from staying behind as
	// a zombie.
	waitpid(fPid, nullptr, 0);
	fPid = -1;
}

std::string
EndToEndFixture::ProgramLog() const
{
	std::ifstream in(fScratch.Root() + "/program.log");
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

bool
EndToEndFixture::WaitForIdle()
{
	if (fPid <= 0)
		return true;
	bool idle = WaitUntil([&] {
		// Input a finished xdotool sent has reached the program now.
		fX.Sync();
		ProcessActivity before = ProcessActivity::Of(fPid);
		if (!before.Asleep())
			return false;
		// What the program asked of the server before it slept has been
		// done, and whatever that sends back would have woken it.
		fX.Sync();
		fX.Sync();
		ProcessActivity after = ProcessActivity::Of(fPid);
		// Being asleep twice is not enough, as the program could have woken, worked and gone back
		// to sleep in between. Any difference between the two readings starts another round.
		return after.Asleep() && after == before;
	});
	EXPECT_TRUE(idle) << "the program never came to rest\n" << Describe();
	return idle;
}

std::string
EndToEndFixture::Describe()
{
	std::ostringstream text;
	text << "shown windows:\n";
	// The qualified name is needed because this method hides the function of the same name that
	// describes a frame.
	for (const ShownWindow& window : fX.VisibleWindows())
		text << "  " << window.id << " \"" << window.title << "\" " << e2e::Describe(window.frame)
		     << "\n";
	if (fPid > 0)
		text << "the program's threads:\n" << ProcessActivity::Of(fPid).Describe();
	text << "the program's log:\n" << ProgramLog();
	return text.str();
}

// #pragma mark - Windows and input

std::string
EndToEndFixture::FindWindow(const std::string& title)
{
	std::vector<std::string> found;
	WaitUntil([&] {
		found = FindWindows(title);
		return !found.empty();
	});
	// With several matches the last one listed is taken. An empty string means that none appeared
	// in time, which callers have to check.
	return found.empty() ? std::string() : found.back();
}

std::vector<std::string>
EndToEndFixture::FindWindows(const std::string& title)
{
	std::regex pattern(title);
	std::vector<std::string> windows;
	for (const ShownWindow& window : fX.VisibleWindows()) {
		// The title is a regular expression that must match as a whole: "New Person" does not find
		// "*New Person", and "(A|B)" finds either title.
		if (std::regex_match(window.title, pattern))
			windows.push_back(window.id);
	}
	return windows;
}

std::string
EndToEndFixture::Title(const std::string& window)
{
	return fX.Title(window);
}

std::string
EndToEndFixture::TransientFor(const std::string& window)
{
	std::string line = Output(
	    "xprop -display '" + fXvfb.Display() + "' -id " + window + " WM_TRANSIENT_FOR 2>/dev/null");
	size_t at = line.find("# ");
	if (at == std::string::npos)
		return std::string();
	// Base 0 accepts the hexadecimal form xprop prints, so "# 0x20" becomes "32". Without the
	// property there is no "# " in the line and the result is empty.
	return std::to_string(std::strtoul(line.c_str() + at + 2, nullptr, 0));
}

std::vector<std::string>
EndToEndFixture::TransientWindows()
{
	std::vector<std::string> windows;
	for (const ShownWindow& window : fX.VisibleWindows()) {
		if (!TransientFor(window.id).empty())
			windows.push_back(window.id);
	}
	return windows;
}

bool
EndToEndFixture::WaitForTitle(const std::string& window, const std::string& title)
{
	// A plain comparison, unlike the search by pattern, so the star in "*New Person" stands for
	// itself.
	return WaitUntil([&] { return fX.Title(window) == title; });
}

WindowGeometry
EndToEndFixture::Geometry(const std::string& window)
{
	WindowGeometry geometry;
	fX.Geometry(window, &geometry);
	return geometry;
}

void
EndToEndFixture::Click(const std::string& window, BPoint where)
{
	Xdo("mousemove --window " + window + " " + Coordinates(where) + " click 1");
	WaitForIdle();
}

void
EndToEndFixture::Drag(const std::string& window, const std::vector<BPoint>& points)
{
	if (points.empty())
		return;
	Xdo("mousemove --window " + window + " " + Coordinates(points.front()) + " mousedown 1");
	for (size_t index = 1; index < points.size(); index++) {
		// Waiting before each move lets the program handle every point by itself, and not just the
		// last of several moves. Points may lie outside the window, as they are only offsets from
		// its corner.
		WaitForIdle();
		Xdo("mousemove --window " + window + " " + Coordinates(points[index]));
	}
	WaitForIdle();
	Xdo("mouseup 1");
	WaitForIdle();
}

void
EndToEndFixture::Key(const std::string& window, const std::string& keys)
{
	WindowGeometry geometry = Geometry(window);
	// The keys below name no window and so go to the one with the focus, which has to be set
	// first. Several keys are separated by spaces, as in "j o s e".
	Xdo("windowfocus --sync " + window);
	Xdo("mousemove --window " + window + " 2 " + std::to_string(geometry.height - 3));
	WaitForIdle();
	Xdo("key " + keys);
	WaitForIdle();
}

void
EndToEndFixture::Xdo(const std::string& arguments)
{
	// The command passes through a shell, so callers must quote text that the shell would
	// interpret.
	std::string command = "xdotool " + arguments;
	ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << Describe();
}

std::string
EndToEndFixture::OpenMenu(const std::string& window, BPoint where, const std::string& menu)
{
	Click(window, where);
	return FindWindow(menu);
}

void
EndToEndFixture::ChooseMenuItem(const std::string& window, int title, const std::string& item)
{
	PersonWindowLayout layout = PersonLayout(window);
	// A negative index turns into a huge one here and is refused as well.
	ASSERT_LT(size_t(title), layout.titles.size());
	const MenuLayout& menu = layout.menus[size_t(title)];
	std::string menuWindow = OpenMenu(window, Centre(layout.titles[size_t(title)]), menu.title);
	ASSERT_FALSE(menuWindow.empty()) << "the menu " << menu.title << " did not open\n"
	                                 << Describe();
	ClickMenuItem(menuWindow, menu, item);
}

void
EndToEndFixture::ClickMenuItem(
    const std::string& menu, const MenuLayout& layout, const std::string& item)
{
	BRect frame = layout.Item(item);
	ASSERT_TRUE(frame.IsValid()) << "the menu " << layout.title << " has no item " << item;
	// Left of the label, in the room kept for a mark: inside any item.
	Click(menu, BPoint(frame.left + 6, Centre(frame).y));
}

XWindowImage
EndToEndFixture::Capture(const std::string& window)
{
	XWindowImage image;
	// An assertion that returns cannot be used in a function with a result, so a failed capture is
	// recorded and the caller still gets the image.
	EXPECT_EQ(image.Capture(window), B_OK) << image.ErrorText();
	return image;
}

// #pragma mark - Person windows

PersonWindowLayout
EndToEndFixture::PersonLayout(const std::string& window)
{
	PersonWindowLayout layout = LayOutPersonWindow();
	WindowGeometry shown = Geometry(window);
	// The check guards every position taken from this layout: a different size means clicks would
	// land elsewhere. A rectangle includes both its edges, so 0 to 99 is 100 pixels wide.
	EXPECT_EQ(shown.width, layout.bounds.IntegerWidth() + 1)
	    << "the program lays its person window out otherwise than this test's copy of it";
	EXPECT_EQ(shown.height, layout.bounds.IntegerHeight() + 1)
	    << "the program lays its person window out otherwise than this test's copy of it";
	return layout;
}

void
EndToEndFixture::TypeIntoRow(const std::string& window, int row, const std::string& text)
{
	BRect box = PersonLayout(window).boxes[row];
	// Typed keys go to the window with the input focus, which is the last
	// one shown when no window manager hands it over.
	Xdo("windowfocus --sync " + window);
	Click(window, BPoint(box.right - 4, Centre(box).y));
	// The single quotes keep spaces together, so the text itself must not contain one.
	Xdo("type '" + text + "'");
	WaitForIdle();
}

void
EndToEndFixture::SaveNewPerson(const std::string& window)
{
	Key(window, "ctrl+s");
	std::string panel = FindWindow("Save");
	ASSERT_FALSE(panel.empty()) << "no save panel\n" << Describe();
	// Return accepts the panel as it opened. The file may not be complete yet when this returns,
	// so callers wait for the title or the stored attributes.
	Key(panel, "Return");
}

std::string
EndToEndFixture::Attributes(const std::string& path)
{
	// Error output is discarded, so an unreadable file looks like one without attributes.
	return Output("getfattr -d -e text '" + path + "' 2>/dev/null");
}

} // namespace e2e
