// Single launch: a later start hands its words to the first, over a socket
// in a private folder that only our user may use. Every test has its own
// runtime folder.
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/LaunchChannel.h>

#include "LaunchTestSupport.h"

namespace {

// Set in the forked child just before it executes this same binary again. Without it
// LaunchChildProcess skips, so a plain run of all tests never reaches that test's _exit.
constexpr const char* kChildVariable = "ZEM_LAUNCH_CHILD";
constexpr uint32 kMsgMark = FourCC("mark");

using namespace launchtest;

TEST(LaunchChannelTest, EncodedHandOverDecodesToTheSameWords)
{
	// One word holds blanks and one is empty, so an encoding that split at blanks or dropped empty
	// words would fail the comparison below.
	std::vector<std::string> words = { "/usr/bin/people", "META:name Jane Doe", "", "a b c" };
	std::string bytes;
	ASSERT_EQ(LaunchChannel::Encode(words, "/home/jane", &bytes), B_OK);
	ASSERT_GT(bytes.size(), 4u);
	// The prefix is four bytes, lowest first, and counts only the body: 300 arrives as 2c 01 00
	// 00, and 44 + (1 << 8) is 300. The last byte is widened first, as a shift by 24 could reach
	// the sign bit of an int.
	uint32 length = uint8(bytes[0]) | uint8(bytes[1]) << 8 | uint8(bytes[2]) << 16
	    | uint32(uint8(bytes[3])) << 24;
	EXPECT_EQ(length, bytes.size() - 4);
	std::vector<std::string> decoded;
	std::string folder;
	// Decode takes the body alone, so the four prefix bytes are stepped over here.
	ASSERT_EQ(LaunchChannel::Decode(bytes.data() + 4, bytes.size() - 4, &decoded, &folder), B_OK);
	EXPECT_EQ(decoded, words);
	EXPECT_EQ(folder, "/home/jane");

	EXPECT_EQ(LaunchChannel::Encode({}, "/", &bytes), B_BAD_VALUE);
	EXPECT_EQ(LaunchChannel::Encode(words, "relative", &bytes), B_BAD_VALUE);
}

TEST(LaunchChannelTest, DecodeRefusesMessagesOfTheWrongShape)
{
	// fill spoils a message that is valid until then, so a refusal can only come from that one
	// change.
	struct Case {
		const char* label;
		std::function<void(BMessage*)> fill;
	};
	const Case cases[] = {
		{ "wrong code", [](BMessage* m) { m->what = FourCC("othr"); } },
		{ "no folder", [](BMessage* m) { m->RemoveName("cwd"); } },
		{ "relative folder", [](BMessage* m) { m->ReplaceString("cwd", "home/jane"); } },
		{ "empty folder", [](BMessage* m) { m->ReplaceString("cwd", ""); } },
		{ "folder not a string",
		    [](BMessage* m) {
		        m->RemoveName("cwd");
		        m->AddInt32("cwd", 1);
		    } },
		{ "no words", [](BMessage* m) { m->RemoveName("argv"); } },
		{ "words not strings",
		    [](BMessage* m) {
		        m->RemoveName("argv");
		        m->AddInt32("argv", 7);
		    } },
		{ "too many words",
		    [](BMessage* m) {
		        // The message already holds one word when fill runs, so this makes kMaxWords + 1,
		        // the smallest count past the limit.
		        for (int32 i = 0; i < LaunchChannel::kMaxWords; i++)
			        m->AddString("argv", "w");
		    } },
	};
	for (const Case& c : cases) {
		BMessage message(LaunchChannel::kMsgHandOver);
		message.AddString("argv", "/usr/bin/people");
		message.AddString("cwd", "/home/jane");
		c.fill(&message);
		std::string bytes;
		ASSERT_EQ(message.Flatten(&bytes), B_OK) << c.label;
		std::vector<std::string> words;
		std::string folder;
		EXPECT_NE(LaunchChannel::Decode(bytes.data(), bytes.size(), &words, &folder), B_OK)
		    << c.label;
	}
	std::vector<std::string> words;
	std::string folder;
	EXPECT_EQ(LaunchChannel::Decode("junk", 4, &words, &folder), B_NOT_A_MESSAGE);
}

// A message as a start of the given wire version writes it.
std::string
HandOverOfVersion(std::function<void(BMessage*)> fill)
{
	// Without a "version" field this is a version 1 message; fill adds what later versions write.
	// The result has no length prefix, so it goes to Decode as it is.
	BMessage message(LaunchChannel::kMsgHandOver);
	message.AddString("argv", "/usr/bin/people");
	message.AddString("cwd", "/home/jane");
	fill(&message);
	std::string bytes;
	message.Flatten(&bytes);
	return bytes;
}

TEST(LaunchChannelTest, TheActivationTravelsWithTheWordsAcrossVersions)
{
	const LaunchActivation launcher { "launcher-42_TIME1234", "wayland-token.1" };
	std::string bytes;
	ASSERT_EQ(LaunchChannel::Encode({ "people" }, "/", &bytes, launcher), B_OK);
	std::vector<std::string> words;
	std::string folder;
	LaunchActivation activation;
	ASSERT_EQ(
	    LaunchChannel::Decode(bytes.data() + 4, bytes.size() - 4, &words, &folder, &activation),
	    B_OK);
	EXPECT_EQ(activation, launcher);

	// The expected activation is compared only where the status is B_OK. A bad token costs just
	// that token and the words still arrive, while a bad version refuses the whole message.
	const struct {
		const char* label;
		std::function<void(BMessage*)> fill;
		status_t status;
		LaunchActivation activation;
	} cases[] = {
		// Version 1 had no version field and no activation.
		{ "version 1", [](BMessage*) {}, B_OK, {} },
		{ "version 1 with activation fields it did not know",
		    [](BMessage* m) { m->AddString("startup_id", "x"); }, B_OK, {} },
		{ "version 2",
		    [](BMessage* m) {
		        m->AddInt32("version", 2);
		        m->AddString("startup_id", "id_TIME5");
		    },
		    B_OK, { "id_TIME5", "" } },
		// A newer start's fields that this one does not know are ignored.
		{ "version 7 with more fields",
		    [](BMessage* m) {
		        m->AddInt32("version", 7);
		        m->AddString("activation_token", "t");
		        m->AddString("future", "whatever");
		    },
		    B_OK, { "", "t" } },
		{ "a token with a blank is left out",
		    [](BMessage* m) {
		        m->AddInt32("version", 2);
		        m->AddString("startup_id", "two words");
		        m->AddString("activation_token", "fine");
		    },
		    B_OK, { "", "fine" } },
		{ "a token of another type is left out",
		    [](BMessage* m) {
		        m->AddInt32("version", 2);
		        m->AddInt32("startup_id", 5);
		    },
		    B_OK, {} },
		{ "a token too long is left out",
		    [](BMessage* m) {
		        m->AddInt32("version", 2);
		        m->AddString("activation_token", std::string(LaunchWire::kMaxTokenLength + 1, 'a'));
		    },
		    B_OK, {} },
		{ "version 0", [](BMessage* m) { m->AddInt32("version", 0); }, B_BAD_DATA, {} },
		{ "negative version", [](BMessage* m) { m->AddInt32("version", -2); }, B_BAD_DATA, {} },
		{ "version not a number", [](BMessage* m) { m->AddString("version", "2"); }, B_BAD_DATA,
		    {} },
		{ "two versions",
		    [](BMessage* m) {
		        m->AddInt32("version", 2);
		        m->AddInt32("version", 3);
		    },
		    B_BAD_DATA, {} },
	};
	for (const auto& c : cases) {
		std::string flat = HandOverOfVersion(c.fill);
		// Filled beforehand so that Decode has to overwrite both fields. In the "version 1" case a
		// leftover "stale" would show that it wrote only the fields it found.
		activation = LaunchActivation { "stale", "stale" };
		EXPECT_EQ(
		    LaunchChannel::Decode(flat.data(), flat.size(), &words, &folder, &activation), c.status)
		    << c.label;
		if (c.status == B_OK) {
			EXPECT_EQ(activation, c.activation) << c.label;
			EXPECT_EQ(words, std::vector<std::string> { "/usr/bin/people" }) << c.label;
		}
	}
}

TEST(LaunchChannelTest, OnlyValidTokensAreSent)
{
	std::string bytes;
	// A blank, a tab, a control character and a non-ASCII letter. The sending side refuses the
	// whole hand-over for these, where Decode only leaves the token out.
	for (const char* token : { "two words", "tab\there", "\x7f", "caf\xc3\xa9" })
		EXPECT_EQ(LaunchChannel::Encode({ "people" }, "/", &bytes, { token, "" }), B_BAD_VALUE)
		    << token;
	// Exactly the greatest length still passes; the case with one character more in the test above
	// marks the other side of the limit.
	EXPECT_EQ(LaunchChannel::Encode(
	              { "people" }, "/", &bytes, { std::string(LaunchWire::kMaxTokenLength, 'a'), "" }),
	    B_OK);
}

TEST(LaunchChannelTest, ALaterStartHandsItsWordsToTheFirst)
{
	TestReaper reaper;
	Serving first;
	Target& target = first.target;
	bool handedOver = false;
	std::vector<std::string> words = { "people", "META:name Jane", "card" };
	// Three rounds, each with a new channel, show that the first start goes on serving after a
	// hand-over and that each one arrives as a message of its own.
	for (int round = 0; round < 3; round++) {
		LaunchChannel later(kSignature);
		ASSERT_EQ(later.Start(words, "/home/jane", BMessenger(), &handedOver), B_OK);
		EXPECT_TRUE(handedOver);
		EXPECT_FALSE(later.IsServing());
	}
	ASSERT_TRUE(WaitUntil([&] { return target.record.Count() == 3; }));
	for (const BMessage& message : target.record.Copy()) {
		EXPECT_EQ(message.what, LaunchChannel::kMsgHandOver);
		EXPECT_EQ(Words(message), words);
		EXPECT_STREQ(message.GetString("cwd"), "/home/jane");
	}
}

TEST(LaunchChannelTest, TheFolderIsPrivateAndAnUnsafeOneIsRefused)
{
	TestReaper reaper;
	RuntimeFolder runtime;
	LaunchChannel channel(kSignature);
	std::string folder;
	ASSERT_EQ(channel.Folder(&folder), B_OK);
	// rfind with position 0 can match only at the start, so this asks whether the folder lies
	// under the runtime path.
	EXPECT_EQ(folder.rfind(runtime.Path(), 0), 0u);
	struct stat st;
	ASSERT_EQ(lstat(folder.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0700u);
	EXPECT_EQ(st.st_uid, getuid());

	// Start has to check the folder again and refuse it, even though Folder accepted it a moment
	// ago; it must not quietly go on with the wider mode.
	ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
	bool handedOver = false;
	EXPECT_EQ(channel.Start({ "people" }, "/", BMessenger(), &handedOver), B_NOT_ALLOWED);

	// A link in place of the folder is not followed.
	std::filesystem::remove_all(folder);
	// The link's target is ours and has mode 0700, so it would pass as a private folder if the
	// link were followed. Only the link itself can be the reason for the refusal.
	std::string elsewhere = runtime.Path() + "/elsewhere";
	ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
	ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
	EXPECT_EQ(channel.Start({ "people" }, "/", BMessenger(), &handedOver), B_NOT_ALLOWED);
	EXPECT_FALSE(channel.IsServing());
}

TEST(LaunchChannelTest, WithoutARuntimeFolderAPrivateOneUnderTmpIsUsed)
{
	TestReaper reaper;
	RuntimeFolder runtime;
	unsetenv("XDG_RUNTIME_DIR");
	// A name of its own, so that parallel test runs do not meet.
	std::string signature = std::string(kSignature) + "-" + std::to_string(getpid());
	LaunchChannel channel(signature.c_str());
	std::string folder;
	ASSERT_EQ(channel.Folder(&folder), B_OK);
	std::string base = "/tmp/zem-" + std::to_string(getuid());
	// The slash ends the user id: without it the base for user 100, /tmp/zem-100, would also match
	// a folder under /tmp/zem-1000.
	EXPECT_EQ(folder.rfind(base + "/", 0), 0u) << folder;
	struct stat st;
	ASSERT_EQ(lstat(base.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 077, 0u);
	// Only this run's folder goes; the base is named for the user alone, so other signatures may
	// have folders in it.
	std::filesystem::remove_all(folder);
}

TEST(LaunchChannelTest, AStaleSocketDoesNotBlockANewStart)
{
	TestReaper reaper;
	RuntimeFolder runtime;
	Target target;
	LaunchChannel channel(kSignature);
	std::string path = channel.SocketPath();
	ASSERT_FALSE(path.empty());
	{
		// What a crashed first start leaves: the socket file, nobody behind it.
		FileDescriptor stale(socket(AF_UNIX, SOCK_STREAM, 0));
		sockaddr_un address {};
		address.sun_family = AF_UNIX;
		strcpy(address.sun_path, path.c_str());
		// bind creates the file, and closing the descriptor at the end of the block does not
		// remove it. As nothing ever listened, a connection to it is refused.
		ASSERT_EQ(bind(stale.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
	}
	ASSERT_TRUE(std::filesystem::exists(path));
	// Starts as true so that Start has to write false itself.
	bool handedOver = true;
	ASSERT_EQ(channel.Start({ "people" }, "/", target.Messenger(), &handedOver), B_OK);
	EXPECT_FALSE(handedOver);
	EXPECT_EQ(LaunchChannel::HandOver(path, { "people", "word" }, "/"),
	    LaunchChannel::HandOverResult::Delivered);
	ASSERT_TRUE(WaitUntil([&] { return target.record.Count() == 1; }));
}

// The numbers are fixed because a forked child passes them on as its exit status, next to 10 for a
// failed change of user.
enum SendResult { kReceived = 0, kRefused = 1, kNoConnection = 2 };

// Connects, sends raw bytes and ends its side: a whole message is answered
// as received, and then dropped, as nothing commits it.
SendResult
SendRawResult(const std::string& path, const std::string& bytes)
{
	FileDescriptor connection = Connect(path);
	if (!connection.IsValid())
		return kNoConnection;
	// The server may already have hung up; MSG_NOSIGNAL turns that into a failed send instead of a
	// SIGPIPE that would end the test program.
	if (!bytes.empty() && send(connection.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0)
		return kRefused;
	// Ends only the sending side, so the answer can still be read. Without it the server could not
	// tell a short message from a slow one.
	shutdown(connection.Get(), SHUT_WR);
	char answer = 0;
	return read(connection.Get(), &answer, 1) == 1 ? kReceived : kRefused;
}

bool
SendRaw(const std::string& path, const std::string& bytes)
{
	// False means refused or not connected; a test that must tell the two apart calls
	// SendRawResult.
	return SendRawResult(path, bytes) == kReceived;
}

// Puts a length before the body, lowest byte first, so 20 becomes 14 00 00 00. The length is
// passed separately so that a test can announce one that does not match the body.
std::string
Prefixed(const std::string& body, uint32 length)
{
	std::string bytes;
	for (int shift = 0; shift < 32; shift += 8)
		bytes.push_back(char(uint8(length >> shift)));
	return bytes + body;
}

TEST(LaunchChannelTest, GarbageFromAClientIsIgnored)
{
	TestReaper reaper;
	Serving serving;
	LaunchChannel& channel = serving.channel;
	Target& target = serving.target;
	std::string good;
	ASSERT_EQ(LaunchChannel::Encode({ "people", "x" }, "/", &good), B_OK);
	BMessage wrong(FourCC("othr"));
	wrong.AddString("argv", "people");
	std::string wrongBytes;
	wrong.Flatten(&wrongBytes);
	struct Case {
		const char* label;
		std::string bytes;
	};
	// The half length is built with an explicit size, as its zero byte would end a plain literal.
	// The cut message keeps its full prefix, so it announces five bytes more than it sends.
	const Case cases[] = {
		{ "nothing", "" },
		{ "half a length", std::string("\x10\x00", 2) },
		{ "huge length", Prefixed("", 0xffffffff) },
		{ "length past the limit", Prefixed("", LaunchChannel::kMaxHandOverSize + 1) },
		{ "fewer bytes than announced", good.substr(0, good.size() - 5) },
		{ "junk", Prefixed("not a message at all", 20) },
		{ "another message", Prefixed(wrongBytes, uint32(wrongBytes.size())) },
	};
	for (const Case& c : cases)
		EXPECT_FALSE(SendRaw(channel.SocketPath(), c.bytes)) << c.label;
	EXPECT_EQ(target.record.Count(), 0u);
	// The server is still there for a proper start.
	EXPECT_EQ(LaunchChannel::HandOver(channel.SocketPath(), { "people", "x" }, "/"),
	    LaunchChannel::HandOverResult::Delivered);
	ASSERT_TRUE(WaitUntil([&] { return target.record.Count() == 1; }));
}

TEST(LaunchChannelTest, AnotherUsersConnectionIsRefused)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root to act as another user";
	TestReaper reaper;
	Serving serving;
	std::string path = serving.channel.SocketPath();
	std::string folder = path.substr(0, path.rfind('/'));
	// Open the way so that only the peer check stands between them.
	ASSERT_EQ(chmod(serving.runtime.Path().c_str(), 0755), 0);
	ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
	ASSERT_EQ(chmod(path.c_str(), 0777), 0);
	// A well-formed message, so that its content cannot be the reason for the refusal. It is
	// encoded before the fork, which leaves the child little more to do than connect and send.
	std::string bytes;
	ASSERT_EQ(LaunchChannel::Encode({ "people", "intruder" }, "/", &bytes), B_OK);

	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		// The group goes first, because after setuid the process no longer has the right to change
		// it.
		if (setgid(65534) != 0 || setuid(65534) != 0)
			_exit(10);
		// _exit runs no destructors, so the child does not tear down the serving channel and
		// folder it inherited from the parent.
		_exit(SendRawResult(path, bytes));
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status));
	// Connected (so the folder let it through) but not answered.
	EXPECT_EQ(WEXITSTATUS(status), kRefused) << "0 received, 2 no connection, 10 no setuid";
	// A hand-over the channel took would have been posted before it hung
	// up, so ahead of this mark.
	serving.target.looper->PostMessage(kMsgMark);
	ASSERT_TRUE(WaitUntil([&] { return serving.target.record.Has(kMsgMark); }));
	// One message is the mark alone; a hand-over that got through would make it two.
	EXPECT_EQ(serving.target.record.Count(), 1u);
}

// The far end of the next test: a second start of this program.
TEST(LaunchChildProcess, HandsOverAndExits)
{
	if (getenv(kChildVariable) == nullptr)
		GTEST_SKIP() << "only runs as the second start of the test below";
	// The constructor does the hand-over and, when it succeeds, ends the process itself with
	// status 0, which the parent test checks.
	BApplication app(kSignature);
	// Only reached when the hand-over failed.
	_exit(3);
}

// The loop ends when the refs arrive, so the words must come before them for the test to see both.
class ServingApp : public BApplication {
public:
	ServingApp()
	    : BApplication(kSignature)
	{ }
	// Replaces rather than appends, so after the loop only the words of the latest start are left.
	void ArgvReceived(int32 argc, char** argv) override { fWords.assign(argv, argv + argc); }
	void RefsReceived(BMessage* message) override
	{
		entry_ref ref;
		for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++) {
			std::string path;
			get_path_for_ref(ref, &path);
			fRefs.push_back(path);
		}
		Quit();
	}
	void ReadyToRun() override
	{
		if (fOnReady)
			fOnReady();
	}

	std::vector<std::string> fWords;
	std::vector<std::string> fRefs;
	std::function<void()> fOnReady;
};

TEST(LaunchChannelTest, ASecondStartOfTheProgramHandsOverAndEnds)
{
	TestReaper reaper;
	RuntimeFolder runtime;
	std::string folder = runtime.Path() + "/documents";
	ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
	// Creates an empty file and closes it at once. "absent" is never created, so that word must
	// yield no ref.
	std::ofstream(folder + "/card") << "";
	char self[PATH_MAX];
	// readlink adds no terminator, hence the byte kept free for the one set below.
	ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
	ASSERT_GT(length, 0);
	self[length] = '\0';

	ServingApp app;
	ASSERT_TRUE(app.IsLaunchServer());
	// Just the program's name, so this start brings no refs of its own, which would quit the loop
	// before the child has run.
	app.SetLaunchArguments({ "people" });
	std::atomic<int> childStatus { -1 };
	std::thread waiter;
	// The child is started from ReadyToRun, when the application is already running and can act on
	// what is handed over.
	app.fOnReady = [&] {
		pid_t child = fork();
		if (child == 0) {
			if (chdir(folder.c_str()) != 0)
				_exit(4);
			setenv(kChildVariable, "1", 1);
			// These are five words, the program and the filter being the first two, so "META:name
			// Jane" is expected at index 2 and "card" at index 3.
			execl(self, self, "--gtest_filter=LaunchChildProcess.HandsOverAndExits",
			    "META:name Jane", "card", "absent", static_cast<char*>(nullptr));
			_exit(5);
		}
		// Waiting here would block the loop that has to handle the child's words, so a thread does
		// it. child is captured by value, as it is gone once this function returns.
		waiter = std::thread([&, child] {
			int status = 0;
			waitpid(child, &status, 0);
			childStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 100;
			// Without a hand-over nothing would end the loop.
			if (childStatus != 0)
				app.Quit();
		});
	};
	app.Run();
	// The refs can end the loop before the child has been waited for, so childStatus may still be
	// -1 until this join.
	waiter.join();
	EXPECT_EQ(childStatus, 0);
	ASSERT_EQ(app.fWords.size(), 5u);
	EXPECT_EQ(app.fWords[0], self);
	EXPECT_EQ(app.fWords[2], "META:name Jane");
	EXPECT_EQ(app.fWords[3], "card");
	// The relative word was taken from the second start's folder.
	EXPECT_EQ(app.fRefs, std::vector<std::string> { folder + "/card" });
}

} // namespace

namespace {

// Records what a later start set off, in order.
class RelaunchedApp : public BApplication {
public:
	RelaunchedApp()
	    : BApplication(kSignature)
	{ }
	void ActivationReceived(const LaunchActivation& activation) override
	{
		// The blank stays even when the token is empty, which is why the first expected event ends
		// in one.
		fEvents.push_back("activation " + activation.startupId + " " + activation.token);
	}
	void ArgvReceived(int32 argc, char** argv) override { fEvents.push_back("argv"); }
	void MessageReceived(BMessage* message) override
	{
		if (message->what != B_SILENT_RELAUNCH) {
			BApplication::MessageReceived(message);
			return;
		}
		fEvents.push_back("relaunch");
		Quit();
	}
	void ReadyToRun() override
	{
		// HandOver waits for an answer, so it runs beside the loop. The test joins the thread
		// after Run, since destroying a joinable std::thread ends the program.
		fClient = std::thread([this] {
			// A single word is only the program's name, so the running application gets a silent
			// relaunch and no argv event.
			LaunchChannel::HandOver(SocketPathOf(), { "people" }, "/", LaunchWire::kAnswerTimeout,
			    nullptr, LaunchActivation { "menu-7_TIME99", "xdg.token" });
		});
	}
	// This channel is never started; the same signature gives it the same socket path.
	std::string SocketPathOf() const { return LaunchChannel(kSignature).SocketPath(); }

	std::vector<std::string> fEvents;
	std::thread fClient;
};

TEST(LaunchChannelTest, ALaterStartWithoutWordsIsASilentRelaunchWithItsActivation)
{
	TestReaper reaper;
	RuntimeFolder runtime;
	// Both are set before the application is built, because its constructor takes them from the
	// environment.
	setenv("DESKTOP_STARTUP_ID", "first_TIME1", 1);
	setenv("XDG_ACTIVATION_TOKEN", "two words", 1);
	RelaunchedApp app;
	// This start's own, taken from the environment and removed there; a
	// token that could not be sent on is left out.
	EXPECT_EQ(app.Activation(), (LaunchActivation { "first_TIME1", "" }));
	EXPECT_EQ(getenv("DESKTOP_STARTUP_ID"), nullptr);
	EXPECT_EQ(getenv("XDG_ACTIVATION_TOKEN"), nullptr);
	ASSERT_TRUE(app.IsLaunchServer());
	app.SetLaunchArguments({ "people" });
	app.Run();
	app.fClient.join();
	// The later start's activation comes before its relaunch, so the application already has it
	// when it is told to show itself.
	EXPECT_EQ(app.fEvents,
	    (std::vector<std::string> {
	        "activation first_TIME1 ", "activation menu-7_TIME99 xdg.token", "relaunch" }));
}

} // namespace
