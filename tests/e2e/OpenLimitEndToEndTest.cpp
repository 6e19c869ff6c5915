// More files on the command line than the process may keep open: each file
// is either shown in a window or named as not opened, an alert says so, and
// the windows that did open can still save.
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/xattr.h>

#include "EndToEndFixture.h"
#include "app/OpenRefusals.h"

namespace {

using namespace e2e;

class OpenLimitEndToEnd : public EndToEndFixture { };

std::set<std::string>
Lines(const std::string& text)
{
	std::set<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);) {
		if (!line.empty())
			lines.insert(line);
	}
	return lines;
}

// The file names the program's log says it did not open.
std::set<std::string>
RefusedNames(const std::string& log)
{
	const std::string opening = "people-zem: cannot open '";
	std::set<std::string> names;
	for (const std::string& line : Lines(log)) {
		if (line.rfind(opening, 0) != 0)
			continue;
		size_t end = line.find("': ", opening.size());
		std::string path = line.substr(opening.size(), end - opening.size());
		names.insert(path.substr(path.rfind('/') + 1));
	}
	return names;
}

TEST_F(OpenLimitEndToEnd, FilesPastTheLimitAreNamedAndTheOpenOnesStillSave)
{
	constexpr int kFiles = 120;
	constexpr int kLimit = 96;
	std::vector<std::string> words;
	for (int index = 1; index <= kFiles; index++) {
		std::string path = Home() + "/p" + std::to_string(index);
		std::ofstream(path).flush();
		std::string name = "P" + std::to_string(index);
		ASSERT_EQ(setxattr(path.c_str(), "user.META:name", name.c_str(), name.size() + 1, 0), 0);
		words.push_back(path);
	}
	// The program started through prlimit, which sets the soft and hard
	// limit (as "ulimit -n" does) and then becomes the program.
	words.insert(words.begin(), { "--nofile=" + std::to_string(kLimit), fProgram });
	std::string program = fProgram;
	fProgram = "/usr/bin/prlimit";
	Start(words);
	fProgram = program;

	std::set<std::string> shown;
	std::set<std::string> refused;
	bool settled = WaitUntil(
	    [&] {
		    refused = RefusedNames(ProgramLog());
		    shown = Lines(Output("xdotool search --onlyvisible --name '^p[0-9]+$' "
		                         "getwindowname %@ 2>/dev/null"));
		    return !refused.empty() && shown.size() + refused.size() >= size_t(kFiles);
	    },
	    60s);
	ASSERT_TRUE(settled) << shown.size() << " shown, " << refused.size() << " named as not opened\n"
	                     << ProgramLog();
	EXPECT_EQ(shown.size() + refused.size(), size_t(kFiles));
	for (const std::string& name : refused)
		EXPECT_EQ(shown.count(name), 0u) << name << " is shown and named as not opened";

	std::string alert = FindWindow(OpenRefusals::kAlertTitle);
	ASSERT_FALSE(alert.empty()) << "no alert about the files not opened";
	Key(alert, "Return");
	ASSERT_TRUE(WaitUntil([&] { return FindWindows(OpenRefusals::kAlertTitle).empty(); }));

	// The descriptors kept spare let an open window save: the last one
	// opened, which lies on top of the others, brought onto the screen
	// (the cascade has taken it past the bottom edge).
	int last = 0;
	for (const std::string& name : shown)
		last = std::max(last, std::stoi(name.substr(1)));
	std::string name = "p" + std::to_string(last);
	std::string window = FindWindow(name);
	Xdo("windowmove --sync " + window + " 100 100");
	TypeIntoRow(window, 0, "x");
	Key(window, "ctrl+s");
	std::string path = Home() + "/" + name;
	std::string saved = "P" + std::to_string(last) + "x";
	EXPECT_TRUE(WaitUntil([&] { return ReadXattr(path, "META:name").rfind(saved, 0) == 0; }))
	    << ReadXattr(path, "META:name") << "\n"
	    << ProgramLog();
}

} // namespace
