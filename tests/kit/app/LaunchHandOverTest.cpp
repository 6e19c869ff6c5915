// A hand-over is delivered at most once, whatever the running instance or a
// client does: an instance that is stopped, a client that gives up, one
// that trickles its bytes, a socket served by another user.
#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#include <app/LaunchChannel.h>

#include "LaunchTestSupport.h"

namespace {

using namespace launchtest;

constexpr const char* kRecordVariable = "ZEM_LAUNCH_RECORD";

std::vector<std::string>
Lines(const std::string& path)
{
	std::ifstream in(path);
	std::vector<std::string> lines;
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

bool
HasLine(const std::string& path, const std::string& line)
{
	std::vector<std::string> lines = Lines(path);
	return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The running instance of the next test, in a process of its own so that
// the test can stop it: it serves the socket and writes the second word of
// every hand-over it is given to the record, one a line.
TEST(LaunchServerChild, ServesAndRecords)
{
	const char* record = getenv(kRecordVariable);
	if (record == nullptr)
		GTEST_SKIP() << "only runs as the instance of the test below";
	Record seen;
	RecordingLooper* looper = new RecordingLooper("instance", &seen);
	std::string path = record;
	looper->fHook = [path](BLooper*, BMessage* message) {
		std::vector<std::string> words = Words(*message);
		std::ofstream(path, std::ios::app) << (words.size() > 1 ? words[1] : "") << std::endl;
	};
	looper->Run();
	LaunchChannel channel(kSignature);
	bool handedOver = true;
	if (channel.Start({ "instance" }, "/", BMessenger(looper), &handedOver) != B_OK || handedOver)
		_exit(3);
	std::ofstream(path, std::ios::app) << "serving" << std::endl;
	while (true)
		pause();
}

// Starts the instance above and ends it when it goes.
class InstanceProcess {
public:
	explicit InstanceProcess(const std::string& record)
	{
		std::string self = SelfPath();
		fPid = fork();
		if (fPid == 0) {
			prctl(PR_SET_PDEATHSIG, SIGKILL);
			// A group of its own, as the stopped X server of XvfbServer has,
			// so that the kernel never sends it SIGHUP and SIGCONT while the
			// test keeps it stopped.
			setpgid(0, 0);
			setenv(kRecordVariable, record.c_str(), 1);
			execl(self.c_str(), self.c_str(), "--gtest_filter=LaunchServerChild.ServesAndRecords",
			    static_cast<char*>(nullptr));
			_exit(5);
		}
	}
	~InstanceProcess()
	{
		if (fPid <= 0)
			return;
		kill(fPid, SIGKILL);
		waitpid(fPid, nullptr, 0);
	}
	pid_t Pid() const { return fPid; }

private:
	pid_t fPid = -1;
};

TEST(LaunchHandOverTest, AStartIsDeliveredAtMostOnceWhileTheInstanceIsStopped)
{
	TestReaper reaper(90);
	RuntimeFolder runtime;
	std::string record = runtime.Path() + "/record";
	InstanceProcess instance(record);
	ASSERT_GT(instance.Pid(), 0);
	ASSERT_TRUE(WaitUntil([&] { return HasLine(record, "serving"); }));
	ASSERT_EQ(kill(instance.Pid(), SIGSTOP), 0);
	int stopped = 0;
	ASSERT_EQ(waitpid(instance.Pid(), &stopped, WUNTRACED), instance.Pid());
	ASSERT_TRUE(WIFSTOPPED(stopped));

	std::atomic<bool> returned { false };
	status_t status = B_ERROR;
	bool handedOver = true;
	std::thread client([&] {
		LaunchChannel later(kSignature);
		status = later.Start({ "people", "Once" }, "/", BMessenger(), &handedOver);
		returned = true;
	});
	bool gaveUp = WaitUntil([&] { return returned.load(); });
	ASSERT_EQ(kill(instance.Pid(), SIGCONT), 0);
	client.join();
	EXPECT_TRUE(gaveUp) << "the start waited for the stopped instance";
	// Nothing was delivered, so the start shows its words itself.
	EXPECT_FALSE(handedOver);
	EXPECT_EQ(status, B_TIMED_OUT);

	// The instance, running again, serves the next start, and only that.
	LaunchChannel after(kSignature);
	ASSERT_EQ(after.Start({ "people", "After" }, "/", BMessenger(), &handedOver), B_OK);
	EXPECT_TRUE(handedOver);
	ASSERT_TRUE(WaitUntil([&] { return HasLine(record, "After"); }));
	EXPECT_EQ(Lines(record), (std::vector<std::string> { "serving", "After" }));
}

TEST(LaunchHandOverTest, WordsNobodyCommitsAreNeverDelivered)
{
	TestReaper reaper;
	Serving serving;
	std::string path = serving.channel.SocketPath();
	std::string bytes;
	ASSERT_EQ(LaunchChannel::Encode({ "people", "abandoned" }, "/", &bytes), B_OK);
	{
		// A client that sends a whole message, reads the answer and goes.
		FileDescriptor connection = Connect(path);
		ASSERT_TRUE(connection.IsValid());
		ASSERT_EQ(send(connection.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
		    ssize_t(bytes.size()));
		char answer = 0;
		ASSERT_EQ(read(connection.Get(), &answer, 1), 1);
	}
	EXPECT_EQ(LaunchChannel::HandOver(path, { "people", "committed" }, "/"),
	    LaunchChannel::HandOverResult::Delivered);
	ASSERT_TRUE(WaitUntil([&] { return serving.target.record.Count() >= 1; }));
	std::vector<BMessage> delivered = serving.target.record.Copy();
	ASSERT_EQ(delivered.size(), 1u);
	EXPECT_EQ(Words(delivered[0]), (std::vector<std::string> { "people", "committed" }));
}

// A stand-in for a running instance that takes a hand-over, receives the
// commitment and then never confirms it; it counts the connections made.
class SilentInstance {
public:
	explicit SilentInstance(const std::string& socketPath)
	{
		fListener.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
		sockaddr_un address {};
		address.sun_family = AF_UNIX;
		strcpy(address.sun_path, socketPath.c_str());
		if (bind(fListener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
		    || listen(fListener.Get(), 8) != 0)
			fListener.Reset();
		int fds[2];
		if (pipe2(fds, O_CLOEXEC) == 0) {
			fStopRead.Reset(fds[0]);
			fStopWrite.Reset(fds[1]);
		}
		fThread = std::thread(&SilentInstance::_Serve, this);
	}
	~SilentInstance()
	{
		char stop = 1;
		ssize_t written = write(fStopWrite.Get(), &stop, 1);
		(void)written;
		fThread.join();
	}
	bool IsValid() const { return fListener.IsValid(); }
	int Connections() const { return fConnections; }
	char Commitment() const { return fCommitment; }

private:
	void _Serve()
	{
		while (true) {
			pollfd fds[2] = { { fListener.Get(), POLLIN, 0 }, { fStopRead.Get(), POLLIN, 0 } };
			if (poll(fds, 2, -1) < 0 || fds[1].revents != 0)
				return;
			FileDescriptor connection(accept4(fListener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
			if (!connection.IsValid())
				continue;
			if (++fConnections > 1)
				continue;
			_TakeAndKeepSilent(connection.Get());
			// Held open, so the client sees silence rather than an end.
			fFirst = std::move(connection);
		}
	}
	void _TakeAndKeepSilent(int connection)
	{
		uint8 prefix[4];
		if (recv(connection, prefix, 4, MSG_WAITALL) != 4)
			return;
		uint32 length = prefix[0] | prefix[1] << 8 | prefix[2] << 16 | uint32(prefix[3]) << 24;
		std::string body(length, '\0');
		if (recv(connection, body.data(), length, MSG_WAITALL) != ssize_t(length))
			return;
		char received = 'R';
		if (send(connection, &received, 1, MSG_NOSIGNAL) != 1)
			return;
		char commitment = 0;
		if (recv(connection, &commitment, 1, 0) == 1)
			fCommitment = commitment;
	}

	FileDescriptor fListener;
	FileDescriptor fStopRead;
	FileDescriptor fStopWrite;
	FileDescriptor fFirst;
	std::atomic<int> fConnections { 0 };
	std::atomic<char> fCommitment { 0 };
	std::thread fThread;
};

TEST(LaunchHandOverTest, ACommittedHandOverIsNeverSentTwice)
{
	TestReaper reaper(60);
	RuntimeFolder runtime;
	LaunchChannel channel(kSignature);
	std::string folder;
	ASSERT_EQ(channel.Folder(&folder), B_OK);
	// The lock held as a running instance holds it.
	FileDescriptor lock(
	    open((folder + "/launch.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
	ASSERT_EQ(flock(lock.Get(), LOCK_EX | LOCK_NB), 0);
	SilentInstance instance(channel.SocketPath());
	ASSERT_TRUE(instance.IsValid());

	bool handedOver = false;
	status_t status = channel.Start({ "people", "once" }, "/", BMessenger(), &handedOver);
	// The words may still be shown there, so this start must not show
	// them, nor send them again; it says that nothing confirmed them.
	EXPECT_TRUE(handedOver);
	EXPECT_NE(status, B_OK);
	EXPECT_NE(channel.ErrorText().find("not confirmed"), std::string::npos) << channel.ErrorText();
	EXPECT_EQ(instance.Commitment(), 'G');
	EXPECT_EQ(instance.Connections(), 1);
	EXPECT_FALSE(channel.IsServing());
}

TEST(LaunchHandOverTest, ATricklingClientDoesNotHoldTheSocket)
{
	TestReaper reaper(60);
	Serving serving;
	std::string path = serving.channel.SocketPath();
	std::string bytes;
	ASSERT_EQ(LaunchChannel::Encode({ "people", "trickled" }, "/", &bytes), B_OK);
	FileDescriptor trickler = Connect(path);
	ASSERT_TRUE(trickler.IsValid());
	std::atomic<bool> started { false };
	std::atomic<bool> closed { false };
	std::atomic<bool> stop { false };
	// One byte every 1.5 s; the server ending the connection shows as an
	// end of input (it never answers a message it has not got whole).
	std::thread trickle([&] {
		for (size_t at = 0; at < bytes.size() && !stop; at++) {
			if (send(trickler.Get(), &bytes[at], 1, MSG_NOSIGNAL) != 1) {
				closed = true;
				return;
			}
			started = true;
			pollfd end = { trickler.Get(), POLLIN, 0 };
			if (poll(&end, 1, 1500) > 0) {
				closed = true;
				return;
			}
		}
	});
	ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
	// Another start is served meanwhile.
	EXPECT_EQ(LaunchChannel::HandOver(path, { "people", "quick" }, "/"),
	    LaunchChannel::HandOverResult::Delivered);
	EXPECT_TRUE(WaitUntil([&] { return serving.target.record.Count() == 1; }));
	// And the trickler is sent away once its time is up.
	EXPECT_TRUE(WaitUntil([&] { return closed.load(); }));
	stop = true;
	trickle.join();
	EXPECT_EQ(serving.target.record.Count(), 1u);
}

double
ProcessSeconds()
{
	timespec now;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

TEST(LaunchHandOverTest, AnInstanceOutOfDescriptorsWaitsAndThenServes)
{
	TestReaper reaper(60);
	Serving serving;
	std::string bytes;
	ASSERT_EQ(LaunchChannel::Encode({ "people", "late" }, "/", &bytes), B_OK);
	FileDescriptor client(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
	sockaddr_un address {};
	address.sun_family = AF_UNIX;
	strcpy(address.sun_path, serving.channel.SocketPath().c_str());

	// Every descriptor taken, so the instance cannot accept the client.
	rlimit old;
	ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
	rlimit low = { rlim_t(client.Get() + 8), old.rlim_max };
	ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
	std::vector<FileDescriptor> filler;
	for (FileDescriptor fd(open("/dev/null", O_RDONLY | O_CLOEXEC)); fd.IsValid();
	     fd = FileDescriptor(open("/dev/null", O_RDONLY | O_CLOEXEC)))
		filler.push_back(std::move(fd));
	ASSERT_EQ(connect(client.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
	ASSERT_EQ(send(client.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
	// No answer can come for a while; the instance must not spend that
	// while retrying the accept as fast as it can.
	double before = ProcessSeconds();
	pollfd answer = { client.Get(), POLLIN, 0 };
	int answered = poll(&answer, 1, 1000);
	double spent = ProcessSeconds() - before;
	filler.clear();
	ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
	EXPECT_EQ(answered, 0);
	EXPECT_LT(spent, 0.5) << "CPU seconds spent while out of descriptors";

	// With descriptors back, the waiting client is served.
	ASSERT_EQ(poll(&answer, 1, 10000), 1);
	char reply = 0;
	ASSERT_EQ(read(client.Get(), &reply, 1), 1);
	EXPECT_EQ(reply, LaunchWire::kReceived);
	ASSERT_EQ(send(client.Get(), &LaunchWire::kCommit, 1, MSG_NOSIGNAL), 1);
	ASSERT_EQ(poll(&answer, 1, 10000), 1);
	ASSERT_EQ(read(client.Get(), &reply, 1), 1);
	EXPECT_EQ(reply, LaunchWire::kDelivered);
	EXPECT_TRUE(WaitUntil([&] { return serving.target.record.Count() == 1; }));
}

TEST(LaunchHandOverTest, AnotherUsersSocketIsRefusedAndSaysSo)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root to act as another user";
	constexpr uid_t kOther = 65534;
	TestReaper reaper(30);
	RuntimeFolder runtime;
	LaunchChannel channel(kSignature);
	std::string folder;
	ASSERT_EQ(channel.Folder(&folder), B_OK);
	// The other user's folders, as they would be, but with a socket (and
	// the lock) that we, root, serve.
	std::string lockPath = folder + "/launch.lock";
	FileDescriptor lock(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
	ASSERT_EQ(flock(lock.Get(), LOCK_EX | LOCK_NB), 0);
	FileDescriptor listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
	sockaddr_un address {};
	address.sun_family = AF_UNIX;
	strcpy(address.sun_path, channel.SocketPath().c_str());
	ASSERT_EQ(bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
	ASSERT_EQ(listen(listener.Get(), 8), 0);
	ASSERT_EQ(chmod(channel.SocketPath().c_str(), 0777), 0);
	for (const std::string& path : { runtime.Path(), folder, lockPath })
		ASSERT_EQ(chown(path.c_str(), kOther, kOther), 0) << path;

	int answer[2];
	ASSERT_EQ(pipe(answer), 0);
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		close(answer[0]);
		// Only the parent serves; the child is just a client.
		listener.Reset();
		if (setgid(kOther) != 0 || setuid(kOther) != 0)
			_exit(10);
		LaunchChannel later(kSignature);
		bool handedOver = true;
		bigtime_t start = system_time();
		status_t status = later.Start({ "people", "x" }, "/", BMessenger(), &handedOver);
		std::ostringstream out;
		out << (status == B_NOT_ALLOWED) << (!handedOver) << (system_time() - start < 2000000)
		    << later.ErrorText();
		std::string text = out.str();
		ssize_t written = write(answer[1], text.data(), text.size());
		_exit(written == ssize_t(text.size()) ? 0 : 11);
	}
	close(answer[1]);
	std::string text;
	char buffer[512];
	pollfd end = { answer[0], POLLIN, 0 };
	bool answered = poll(&end, 1, 15000) > 0;
	for (ssize_t got; answered && (got = read(answer[0], buffer, sizeof(buffer))) > 0;)
		text.append(buffer, size_t(got));
	close(answer[0]);
	if (!answered)
		kill(child, SIGKILL);
	EXPECT_TRUE(answered) << "the start as another user hung";
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status));
	ASSERT_EQ(WEXITSTATUS(status), 0) << "10 no setuid, 11 no answer";
	// Refused at once (no waiting for an answer) and said so.
	ASSERT_GE(text.size(), 3u);
	EXPECT_EQ(text.substr(0, 3), "111") << "refused, not handed over, at once";
	EXPECT_NE(text.find("another user"), std::string::npos) << text;
}

} // namespace
