#include "EndToEndFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <interface/Menu.h>
#include <interface/MenuItem.h>

extern char** environ;

namespace e2e {

namespace {

	// A person window's text boxes end 9 pixels before its right edge; its
	// width is the label column plus the boxes and their margins.
	constexpr int kBoxRightMargin = 40;
	constexpr int kWidthBeyondLabels = 269;
	constexpr int kFirstRowTop = 10;
	constexpr int kRowPitch = 26;
	// Lets a window's thread handle what X just delivered before the next step.
	constexpr bigtime_t kInputPause = 100000;

	BRect LaidOutItemFrame(menu_layout layout, const MenuLabels& labels, int index)
	{
		BMenu menu("measure", layout);
		for (const char* label : labels) {
			if (label == nullptr)
				menu.AddSeparatorItem();
			else
				menu.AddItem(new BMenuItem(label, nullptr));
		}
		float width = 0;
		float height = 0;
		menu.GetPreferredSize(&width, &height);
		BMenuItem* item = menu.ItemAt(index);
		return item != nullptr ? item->Frame() : BRect();
	}

	std::string Coordinates(BPoint where)
	{
		return std::to_string(int(where.x)) + " " + std::to_string(int(where.y));
	}

	BPoint Centre(BRect rect)
	{
		return BPoint(
		    float(int((rect.left + rect.right) / 2)), float(int((rect.top + rect.bottom) / 2)));
	}

} // namespace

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
WaitUntil(const std::function<bool()>& condition, bigtime_t timeout)
{
	bigtime_t end = system_time() + timeout;
	while (!condition()) {
		if (system_time() > end)
			return false;
		snooze(20000);
	}
	return true;
}

BRect
MenuBarItemFrame(const MenuLabels& titles, int index)
{
	return LaidOutItemFrame(B_ITEMS_IN_ROW, titles, index);
}

BRect
MenuItemFrame(const MenuLabels& items, int index)
{
	return LaidOutItemFrame(B_ITEMS_IN_COLUMN, items, index);
}

std::string
ReadXattr(const std::string& path, const std::string& name)
{
	std::string attribute = "user." + name;
	ssize_t size = lgetxattr(path.c_str(), attribute.c_str(), nullptr, 0);
	if (size <= 0)
		return std::string();
	std::string value(size_t(size), '\0');
	size = lgetxattr(path.c_str(), attribute.c_str(), value.data(), value.size());
	value.resize(size > 0 ? size_t(size) : 0);
	return value;
}

// #pragma mark - The program

void
EndToEndFixture::SetUp()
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
	for (const char* name : { "home", "config", "cache", "run" }) {
		std::filesystem::create_directories(fRoot + "/" + name);
		std::filesystem::permissions(fRoot + "/" + name, std::filesystem::perms::owner_all);
	}
}

void
EndToEndFixture::TearDown()
{
	Stop();
	fXvfb.Stop();
	if (!fRoot.empty())
		std::filesystem::remove_all(fRoot);
}

void
EndToEndFixture::Start(const std::vector<std::string>& words, int outputFd)
{
	std::vector<std::string> environment = { "HOME=" + Home(), "XDG_CONFIG_HOME=" + ConfigFolder(),
		"XDG_CACHE_HOME=" + fRoot + "/cache", "XDG_RUNTIME_DIR=" + fRoot + "/run",
		"DISPLAY=" + fXvfb.Display(), "PATH=/usr/bin:/bin" };
	// A sanitizer build's program must report by the same rules as the test.
	for (const char* name : { "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS" }) {
		if (const char* value = getenv(name))
			environment.push_back(std::string(name) + "=" + value);
	}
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
	std::string log = fRoot + "/program.log";
	posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
	if (outputFd >= 0)
		posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
	else
		posix_spawn_file_actions_adddup2(&actions, 2, 1);
	ASSERT_EQ(posix_spawn(&fPid, fProgram.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
	posix_spawn_file_actions_destroy(&actions);
}

bool
EndToEndFixture::WaitForExit(bigtime_t timeout)
{
	int status = 0;
	bool ended = WaitUntil([&] { return waitpid(fPid, &status, WNOHANG) == fPid; }, timeout);
	if (ended)
		fPid = -1;
	return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void
EndToEndFixture::Stop()
{
	if (fPid <= 0)
		return;
	kill(fPid, SIGKILL);
	waitpid(fPid, nullptr, 0);
	fPid = -1;
}

std::string
EndToEndFixture::ProgramLog() const
{
	std::ifstream in(fRoot + "/program.log");
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// #pragma mark - Windows and input

std::string
EndToEndFixture::FindWindow(const std::string& title, int seconds)
{
	return Output("timeout " + std::to_string(seconds)
	    + " xdotool search --sync --onlyvisible --name '^" + title + "$' 2>/dev/null | head -1");
}

std::vector<std::string>
EndToEndFixture::FindWindows(const std::string& title)
{
	std::istringstream in(
	    Output("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null"));
	std::vector<std::string> windows;
	std::string line;
	while (std::getline(in, line)) {
		if (!line.empty())
			windows.push_back(line);
	}
	return windows;
}

bool
EndToEndFixture::WaitForTitle(const std::string& window, const std::string& title)
{
	return WaitUntil([&] { return Output("xdotool getwindowname " + window) == title; });
}

WindowGeometry
EndToEndFixture::Geometry(const std::string& window)
{
	WindowGeometry geometry;
	std::istringstream in(Output("xdotool getwindowgeometry --shell " + window));
	std::string line;
	while (std::getline(in, line)) {
		size_t equals = line.find('=');
		if (equals == std::string::npos || equals + 1 >= line.size())
			continue;
		std::string name = line.substr(0, equals);
		int value = std::atoi(line.c_str() + equals + 1);
		if (name == "X")
			geometry.x = value;
		else if (name == "Y")
			geometry.y = value;
		else if (name == "WIDTH")
			geometry.width = value;
		else if (name == "HEIGHT")
			geometry.height = value;
	}
	return geometry;
}

void
EndToEndFixture::Click(const std::string& window, BPoint where)
{
	Xdo("mousemove --window " + window + " " + Coordinates(where) + " click 1");
	snooze(kInputPause);
}

void
EndToEndFixture::Drag(const std::string& window, const std::vector<BPoint>& points)
{
	if (points.empty())
		return;
	Xdo("mousemove --window " + window + " " + Coordinates(points.front()) + " mousedown 1");
	for (size_t index = 1; index < points.size(); index++) {
		snooze(20000);
		Xdo("mousemove --window " + window + " " + Coordinates(points[index]));
	}
	snooze(20000);
	Xdo("mouseup 1");
	snooze(kInputPause);
}

void
EndToEndFixture::Key(const std::string& window, const std::string& keys)
{
	WindowGeometry geometry = Geometry(window);
	Xdo("windowfocus --sync " + window);
	Xdo("mousemove --window " + window + " 2 " + std::to_string(geometry.height - 3));
	snooze(kInputPause);
	Xdo("key " + keys);
	snooze(kInputPause);
}

void
EndToEndFixture::Xdo(const std::string& arguments)
{
	std::string command = "xdotool " + arguments;
	ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string
EndToEndFixture::OpenMenu(const std::string& window, BPoint where, const std::string& menu)
{
	Click(window, where);
	return FindWindow(menu, 5);
}

void
EndToEndFixture::ChooseMenuItem(const std::string& window, const MenuLabels& titles, int title,
    const MenuLabels& items, int item)
{
	// The bar is the window's first row; it starts at the window's corner.
	const char* name = titles[size_t(title)];
	std::string menu = OpenMenu(window, Centre(MenuBarItemFrame(titles, title)), name);
	ASSERT_FALSE(menu.empty()) << "the menu " << name << " did not open";
	ClickMenuItem(menu, items, item);
}

void
EndToEndFixture::ClickMenuItem(const std::string& menu, const MenuLabels& items, int item)
{
	BRect frame = MenuItemFrame(items, item);
	// Left of the label, in the room kept for a mark: inside any item.
	Click(menu, BPoint(frame.left + 6, Centre(frame).y));
}

XWindowImage
EndToEndFixture::Capture(const std::string& window)
{
	XWindowImage image;
	EXPECT_EQ(image.Capture(window), B_OK) << image.ErrorText();
	return image;
}

// #pragma mark - Person windows

int
EndToEndFixture::PersonViewTop(const std::string& window)
{
	return Geometry(window).height - kViewHeight + 1;
}

int
EndToEndFixture::PersonLabelColumn(const std::string& window)
{
	return Geometry(window).width - kWidthBeyondLabels;
}

void
EndToEndFixture::TypeIntoRow(const std::string& window, int row, const std::string& text)
{
	WindowGeometry geometry = Geometry(window);
	int x = geometry.width - kBoxRightMargin;
	int y = PersonViewTop(window) + kFirstRowTop + kRowPitch * row + 8;
	// Typed keys go to the window with the input focus, which is the last
	// one shown when no window manager hands it over.
	Xdo("windowfocus --sync " + window);
	Click(window, BPoint(float(x), float(y)));
	Xdo("type --delay 30 '" + text + "'");
	snooze(kInputPause);
}

void
EndToEndFixture::SaveNewPerson(const std::string& window)
{
	Key(window, "ctrl+s");
	std::string panel = FindWindow("Save");
	ASSERT_FALSE(panel.empty()) << "no save panel";
	Key(panel, "Return");
}

std::string
EndToEndFixture::Attributes(const std::string& path)
{
	return Output("getfattr -d -e text '" + path + "' 2>/dev/null");
}

} // namespace e2e
