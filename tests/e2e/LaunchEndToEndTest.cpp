// Starting the real program where the display does not answer: it says so
// and ends, and leaves nothing behind that a later start would hand its
// words to.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>

#include "EndToEndFixture.h"

namespace {

using namespace e2e;

class LaunchEndToEnd : public EndToEndFixture {
protected:
	// The sanitizer options and fonts of the test, for a command line.
	static std::string Shared()
	{
		std::string words;
		for (const std::string& variable : SharedVariables())
			words += " '" + variable + "'";
		return words;
	}

	// The program's output and, on the last line, "exit N"; a program that
	// never ends is ended after a while (exit 124).
	std::string RunWithDisplay(const std::string& display)
	{
		std::string command = "env -i" + Shared() + " HOME='" + Home() + "' XDG_CONFIG_HOME='"
		    + ConfigFolder() + "' XDG_RUNTIME_DIR='" + fScratch.Runtime()
		    + "' PATH=/usr/bin:/bin DISPLAY='" + display + "' timeout 40 '" + fProgram
		    + "' 'META:name Lost' 2>&1; echo \"exit $?\"";
		return Output(command);
	}
};

// A display number nobody serves.
std::string
UnusedDisplay()
{
	for (int number = 900; number < 1000; number++) {
		std::string n = std::to_string(number);
		if (!std::filesystem::exists("/tmp/.X11-unix/X" + n)
		    && !std::filesystem::exists("/tmp/.X" + n + "-lock"))
			return ":" + n;
	}
	return ":999";
}

TEST_F(LaunchEndToEnd, ADisplayThatAnswersNothingIsRefusedAndHoldsNoSocket)
{
	{
		XvfbServer stopped;
		ASSERT_EQ(stopped.Start(), B_OK) << stopped.ErrorText();
		ASSERT_EQ(kill(stopped.Pid(), SIGSTOP), 0);
		struct Case {
			const char* label;
			std::string display;
		};
		const Case cases[] = {
			{ "an unused display number", UnusedDisplay() },
			{ "a stopped X server", stopped.Display() },
		};
		for (const Case& c : cases) {
			std::string output = RunWithDisplay(c.display);
			EXPECT_NE(output.find("people-zem: cannot open the display: "), std::string::npos)
			    << c.label << ": " << output;
			EXPECT_NE(output.find(c.display), std::string::npos) << c.label << ": " << output;
			EXPECT_NE(output.find("\nexit 1"), std::string::npos) << c.label << ": " << output;
		}
	}
	// Nothing took the socket: the next start shows its own window and
	// keeps running, instead of handing its words to a hidden instance.
	Start({ "META:name Shown" });
	EXPECT_FALSE(FindWindow("New Person").empty()) << ProgramLog();
	EXPECT_EQ(waitpid(fPid, nullptr, WNOHANG), 0) << ProgramLog();
}

TEST_F(LaunchEndToEnd, AWrongCommandLineEndsWithALineAndNoWindow)
{
	std::string folder = Home() + "/people";
	std::filesystem::create_directories(folder);
	const struct {
		const char* label;
		std::string words;
		const char* line; // on standard error
		const char* exit;
	} cases[] = {
		{ "a long option", "--bogus", "unknown option '--bogus'", "exit 2" },
		{ "a short option", "-x", "unknown option '-x'", "exit 2" },
		{ "a missing file", "'" + Home() + "/missing'", "missing': No such file", "exit 1" },
		{ "a folder", "'" + folder + "'", "is a folder", "exit 1" },
		// Standard error stays with the test, standard output goes to a full disk.
		{ "help to a full disk", "--help 2>&1 >/dev/full", "write error", "exit 1" },
	};
	for (const auto& c : cases) {
		std::string output = Output("env -i" + Shared() + " HOME='" + Home() + "' XDG_RUNTIME_DIR='"
		    + fScratch.Runtime() + "' DISPLAY='" + fXvfb.Display() + "' timeout 30 '" + fProgram
		    + "' " + c.words + (c.words.find("2>&1") == std::string::npos ? " 2>&1" : "")
		    + "; echo \"exit $?\"");
		EXPECT_NE(output.find(c.line), std::string::npos) << c.label << ": " << output;
		EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << c.label << ": " << output;
		EXPECT_NE(output.find(c.exit), std::string::npos) << c.label << ": " << output;
		// Ended: no window can show after this.
		EXPECT_TRUE(FindWindows(".*").empty()) << c.label << "\n" << Describe();
	}
}

} // namespace
