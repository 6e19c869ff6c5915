// Unsaved edits outlive the real program: killed with SIGKILL while a
// person is edited, or with its X server gone, it shows the person again at
// the next start, marked changed, with an alert to keep or discard; two
// recovered persons come back in windows of their own. SIGTERM, SIGINT and
// SIGHUP end it in order (settings written, launch socket gone, changes
// kept), and its standard output reaches a pipe line by line.
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <storage/Node.h>

#include "EndToEndFixture.h"
#include "recovery/RecoveryStore.h"

namespace e2e {

namespace {

	namespace fs = std::filesystem;

	constexpr int kCityRow = 4;

	std::string ReadAll(const std::string& path)
	{
		std::ifstream in(path, std::ios::binary);
		std::stringstream bytes;
		bytes << in.rdbuf();
		return bytes.str();
	}

} // namespace

class RecoveryEndToEndTest : public EndToEndFixture {
protected:
	std::string StateFolder() const { return StateHome() + "/people-zem"; }
	std::string SettingsFile() const { return ConfigFolder() + "/People.zem/People.zem_settings"; }

	std::string MakePerson(const std::string& name)
	{
		fs::create_directories(Home() + "/people");
		std::string path = Home() + "/people/" + name;
		std::ofstream(path).flush();
		BNode(path.c_str()).WriteAttr("META:name", B_STRING_TYPE, 0, name.c_str(), name.size() + 1);
		return path;
	}

	// The contents of every recovery file, by name.
	std::map<std::string, std::string> Records() const
	{
		std::map<std::string, std::string> records;
		std::error_code error;
		for (const auto& entry : fs::directory_iterator(StateFolder(), error)) {
			std::string name = entry.path().filename().string();
			if (RecoveryStore::IsRecordName(name))
				records[name] = ReadAll(entry.path().string());
		}
		return records;
	}

	bool WaitForRecordHolding(const std::string& text)
	{
		return WaitUntil([&] {
			for (const auto& [name, bytes] : Records()) {
				if (bytes.find(text) != std::string::npos)
					return true;
			}
			return false;
		});
	}

	// Ends the program with the signal and returns its wait status, or -1
	// when it did not end in time.
	int Signal(int signal)
	{
		kill(fPid, signal);
		return WaitForEnd();
	}

	int WaitForEnd()
	{
		int status = -1;
		bool ended = WaitUntil([&] { return waitpid(fPid, &status, WNOHANG) == fPid; });
		if (!ended)
			return -1;
		fPid = -1;
		return status;
	}

	bool SocketLeft() const
	{
		std::error_code error;
		for (const auto& entry : fs::recursive_directory_iterator(RuntimeFolder(), error)) {
			if (entry.is_socket())
				return true;
		}
		return false;
	}

	// Opens the person's window and types into its city field until the
	// recovery file holds what was typed.
	std::string EditCity(const std::string& title, const std::string& city)
	{
		std::string window = WaitForWindow(title);
		EXPECT_FALSE(window.empty()) << "no window " << title;
		// Windows cascade over each other; with no window manager the one
		// to type into is raised by hand.
		Xdo("windowraise " + window);
		TypeIntoRow(window, kCityRow, city);
		EXPECT_TRUE(WaitForRecordHolding(city)) << "no recovery file holds " << city;
		return window;
	}

	// The first shown window of that title (the lowest), waited for.
	std::string WaitForWindow(const std::string& title)
	{
		std::vector<std::string> windows;
		WaitUntil([&] { return !(windows = FindWindows(title)).empty(); });
		return windows.empty() ? std::string() : windows.front();
	}

	// The alerts shown now: the windows without a title, but for the root.
	std::vector<std::string> Alerts() { return TransientWindows(); }

	std::vector<std::string> WaitForAlerts(size_t count)
	{
		std::vector<std::string> alerts;
		WaitUntil([&] { return (alerts = Alerts()).size() >= count; });
		return alerts;
	}
};

TEST_F(RecoveryEndToEndTest, KilledWhileEditingTheNextStartShowsThePersonAgain)
{
	std::string ada = MakePerson("Ada");
	Start({ ada });
	EditCity("Ada", "London");
	EXPECT_TRUE(WIFSIGNALED(Signal(SIGKILL)));

	Start({});
	std::string window = WaitForWindow("\\*Ada");
	ASSERT_FALSE(window.empty()) << "the person did not come back marked changed\n" << ProgramLog();
	std::vector<std::string> alerts = WaitForAlerts(1);
	ASSERT_EQ(alerts.size(), 1u);
	Key(alerts[0], "Return");
	EXPECT_TRUE(WaitUntil([&] { return Alerts().empty(); })) << "Return keeps";
	Key(window, "ctrl+s");
	ASSERT_TRUE(WaitForTitle(window, "Ada"));
	EXPECT_EQ(ReadXattr(ada, "META:city"), std::string("London", 7));
	EXPECT_TRUE(WaitUntil([&] { return Records().empty(); })) << "saving removes the file";
}

TEST_F(RecoveryEndToEndTest, TheXServerGoneWhileEditingTheNextStartShowsThePersonAgain)
{
	std::string grace = MakePerson("Grace");
	Start({ grace });
	EditCity("Grace", "Arlington");
	// Our own connection goes first: Xlib ends a client whose server dies.
	fX.Close();
	fXvfb.Stop();
	EXPECT_NE(WaitForEnd(), -1) << "the program outlived its display";

	ASSERT_EQ(fXvfb.Start(), B_OK) << fXvfb.ErrorText();
	ASSERT_EQ(fX.Open(fXvfb.Display()), B_OK);
	Start({});
	std::string window = WaitForWindow("\\*Grace");
	ASSERT_FALSE(window.empty()) << ProgramLog();
	std::vector<std::string> alerts = WaitForAlerts(1);
	ASSERT_EQ(alerts.size(), 1u);
	Key(alerts[0], "Escape");
	ASSERT_TRUE(WaitUntil([&] { return Alerts().empty(); })) << "Escape keeps";
	Key(window, "ctrl+s");
	ASSERT_TRUE(WaitForTitle(window, "Grace"));
	EXPECT_EQ(ReadXattr(grace, "META:city"), std::string("Arlington", 10));
}

TEST_F(RecoveryEndToEndTest, TwoRecoveredPersonsComeBackEachInAWindowOfItsOwn)
{
	std::string ada = MakePerson("Ada");
	std::string bea = MakePerson("Bea");
	Start({ ada, bea });
	// The second window, shown last, takes the focus as it maps: both are
	// waited for before either is typed into.
	ASSERT_FALSE(WaitForWindow("Ada").empty()) << Describe();
	ASSERT_FALSE(WaitForWindow("Bea").empty()) << Describe();
	WaitForIdle();
	EditCity("Ada", "London");
	EditCity("Bea", "Paris");
	ASSERT_EQ(Records().size(), 2u);
	Signal(SIGKILL);

	Start({});
	ASSERT_FALSE(WaitForWindow("\\*Ada").empty()) << ProgramLog();
	ASSERT_FALSE(WaitForWindow("\\*Bea").empty()) << ProgramLog();
	std::vector<std::string> alerts = WaitForAlerts(2);
	ASSERT_EQ(alerts.size(), 2u);
	// One is discarded, the other kept; which belongs to whom the one
	// title without its mark and the one file left tell afterwards.
	Key(alerts[0], "d");
	ASSERT_TRUE(WaitUntil([&] {
		return FindWindows("Ada").size() + FindWindows("Bea").size() == 1;
	})) << "Discard leaves the person unchanged";
	Key(alerts[1], "Return");
	ASSERT_TRUE(WaitUntil([&] { return Records().size() == 1; }));
	std::string left = Records().begin()->second;
	bool adaKept = left.find("London") != std::string::npos;
	ASSERT_TRUE(adaKept || left.find("Paris") != std::string::npos) << left;
	std::string kept = adaKept ? "Ada" : "Bea";
	EXPECT_FALSE(WaitForWindow("\\*" + kept).empty()) << "the kept person lost its mark";

	ASSERT_TRUE(WIFEXITED(Signal(SIGTERM)));
	Start({});
	EXPECT_FALSE(WaitForWindow("\\*" + kept).empty()) << "the kept changes came back once more";
	EXPECT_EQ(FindWindows("Ada").size() + FindWindows("Bea").size(), 0u)
	    << "the discarded person came back";
}

TEST_F(RecoveryEndToEndTest, QuitSignalsEndInOrderAndKeepTheChanges)
{
	for (int signal : { SIGTERM, SIGINT, SIGHUP }) {
		SCOPED_TRACE(strsignal(signal));
		fs::remove_all(StateFolder());
		fs::remove_all(ConfigFolder() + "/People.zem");
		Start({});
		std::string window = WaitForWindow("New Person");
		ASSERT_FALSE(window.empty());
		std::string name = std::string("Sig") + std::to_string(signal);
		TypeIntoRow(window, 0, name);
		ASSERT_TRUE(WaitForTitle(window, "*New Person"));
		// Sent at once: what is not written yet is written on the way out.
		int status = Signal(signal);
		ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
		EXPECT_TRUE(fs::exists(SettingsFile())) << "settings not written";
		EXPECT_FALSE(SocketLeft()) << "launch socket left behind";
		EXPECT_NE(ProgramLog().find("quitting; unsaved changes are kept"), std::string::npos);
		ASSERT_EQ(Records().size(), 1u);
		EXPECT_NE(Records().begin()->second.find(name), std::string::npos);
	}
	Start({});
	EXPECT_FALSE(WaitForWindow("\\*New Person").empty()) << ProgramLog();
}

TEST_F(RecoveryEndToEndTest, StandardOutputReachesAPipeLineByLine)
{
	// Damaged settings make the program say so as it starts.
	fs::create_directories(ConfigFolder() + "/People.zem");
	std::ofstream(SettingsFile()) << "not a flattened message";
	int fds[2];
	ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
	Start({}, fds[1]);
	close(fds[1]);
	fcntl(fds[0], F_SETFL, O_NONBLOCK);
	std::string output;
	bool said = WaitUntil([&] {
		char buffer[4096];
		ssize_t got = read(fds[0], buffer, sizeof(buffer));
		if (got > 0)
			output.append(buffer, size_t(got));
		return output.find("LoadSettings(): ") != std::string::npos;
	});
	close(fds[0]);
	EXPECT_TRUE(said) << output;
	ASSERT_FALSE(WaitForWindow("New Person").empty());
	EXPECT_EQ(waitpid(fPid, nullptr, WNOHANG), 0) << "the line came only as the program ended";
}

} // namespace e2e
