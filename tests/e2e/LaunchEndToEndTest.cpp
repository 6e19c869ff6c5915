// Starting the real program where the display does not answer: it says so
// and ends, and leaves nothing behind that a later start would hand its
// words to.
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
	// The program's output and, on the last line, "exit N"; a program that
	// never ends is ended after a while (exit 124).
	std::string RunWithDisplay(const std::string& display)
	{
		std::string command = "env -i HOME='" + Home() + "' XDG_CONFIG_HOME='" + ConfigFolder()
		    + "' XDG_RUNTIME_DIR='" + fScratch.Runtime() + "' PATH=/usr/bin:/bin DISPLAY='"
		    + display + "' timeout 40 '" + fProgram + "' 'META:name Lost' 2>&1; echo \"exit $?\"";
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

} // namespace
