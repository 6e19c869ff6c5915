#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <app/LaunchChannel.h>
#include <app/LaunchServer.h>
#include <app/Message.h>
#include <support/OS.h>

namespace {

constexpr const char* kSocketName = "launch.socket";
constexpr const char* kLockName = "launch.lock";
// How soon a later start tries again while the first is still setting up.
constexpr bigtime_t kConnectRetryDelay = 100000;

// A folder only we can enter: ours, a real folder (no link), no access for
// anyone else.
status_t
CheckPrivateFolder(const std::string& path)
{
	struct stat st;
	if (lstat(path.c_str(), &st) != 0)
		return BStatusFromErrno(errno);
	if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
		return B_NOT_ALLOWED;
	return B_OK;
}

status_t
MakePrivateFolder(const std::string& path)
{
	if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
		return BStatusFromErrno(errno);
	return CheckPrivateFolder(path);
}

// The runtime folder of the session, or a folder of our own under /tmp.
status_t
BaseFolder(std::string* base)
{
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime != nullptr && runtime[0] == '/') {
		struct stat st;
		if (lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) {
			*base = runtime;
			return B_OK;
		}
	}
	*base = "/tmp/zem-" + std::to_string(getuid());
	return MakePrivateFolder(*base);
}

std::string
FolderName(const char* signature)
{
	std::string name;
	for (const char* c = signature; *c != '\0'; c++) {
		bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z')
		    || (*c >= '0' && *c <= '9') || *c == '.' || *c == '-';
		name.push_back(plain ? *c : '_');
	}
	return name.empty() || name[0] == '.' ? "_" + name : name;
}

// Waits until the socket is ready for the events or the deadline passes.
status_t
WaitFor(int socket, short events, bigtime_t deadline)
{
	while (true) {
		bigtime_t left = deadline - system_time();
		if (left <= 0)
			return B_TIMED_OUT;
		pollfd fd = { socket, events, 0 };
		int ready = poll(&fd, 1, int((left + 999) / 1000));
		if (ready > 0)
			return B_OK;
		if (ready < 0 && errno != EINTR)
			return BStatusFromErrno(errno);
	}
}

status_t
SendAll(int socket, const void* buffer, size_t size, bigtime_t deadline)
{
	const char* bytes = static_cast<const char*>(buffer);
	while (size > 0) {
		ssize_t sent = send(socket, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
		if (sent > 0) {
			bytes += sent;
			size -= size_t(sent);
			continue;
		}
		if (sent < 0 && errno == EINTR)
			continue;
		if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
			return sent < 0 ? BStatusFromErrno(errno) : B_IO_ERROR;
		status_t status = WaitFor(socket, POLLOUT, deadline);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

// One byte of answer; B_IO_ERROR when the peer ended the connection.
status_t
ReceiveAnswer(int socket, bigtime_t deadline, char* answer)
{
	while (true) {
		ssize_t got = recv(socket, answer, 1, MSG_DONTWAIT);
		if (got == 1)
			return B_OK;
		if (got == 0)
			return B_IO_ERROR;
		if (errno == EINTR)
			continue;
		if (errno != EAGAIN && errno != EWOULDBLOCK)
			return BStatusFromErrno(errno);
		status_t status = WaitFor(socket, POLLIN, deadline);
		if (status != B_OK)
			return status;
	}
}

// A connection to whoever serves the path, made without waiting: a queue
// that is full belongs to an instance that does not answer.
status_t
ConnectTo(const std::string& socketPath, FileDescriptor* connection)
{
	sockaddr_un address;
	status_t status = LaunchWire::SocketAddress(socketPath, &address);
	if (status != B_OK)
		return status;
	connection->Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
	if (!connection->IsValid())
		return BStatusFromErrno(errno);
	if (connect(connection->Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
		return BStatusFromErrno(errno);
	return B_OK;
}

using HandOverResult = LaunchChannel::HandOverResult;

HandOverResult
Failed(HandOverResult result, const std::string& text, std::string* why)
{
	if (why != nullptr)
		*why = text;
	return result;
}

// After the words went and the server took them whole: commit, then wait
// for the confirmation.
HandOverResult
Commit(int connection, std::string* why)
{
	if (send(connection, &LaunchWire::kCommit, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1)
		return Failed(HandOverResult::NotDelivered, "the running instance went away", why);
	char answer = 0;
	status_t status
	    = ReceiveAnswer(connection, system_time() + LaunchWire::kConfirmTimeout, &answer);
	if (status == B_TIMED_OUT) {
		return Failed(HandOverResult::Unconfirmed,
		    "the running instance has the words but has not confirmed them", why);
	}
	// Without an answer the instance ended, and what it showed with it.
	if (status != B_OK)
		return Failed(HandOverResult::NotDelivered, "the running instance went away", why);
	if (answer != LaunchWire::kDelivered)
		return Failed(HandOverResult::NotDelivered, "the running instance is quitting", why);
	return HandOverResult::Delivered;
}

} // namespace

LaunchChannel::LaunchChannel(const char* signature)
    : fName(FolderName(signature != nullptr ? signature : ""))
{ }

// The server goes first: its thread posts while the lock still says we serve.
LaunchChannel::~LaunchChannel() { fServer.reset(); }

bool
LaunchChannel::IsServing() const
{
	return fServer != nullptr && fServer->IsServing();
}

status_t
LaunchChannel::Folder(std::string* folder) const
{
	std::string base;
	status_t status = BaseFolder(&base);
	if (status != B_OK)
		return status;
	*folder = base + "/" + fName;
	return MakePrivateFolder(*folder);
}

std::string
LaunchChannel::SocketPath() const
{
	if (!fSocketPath.empty())
		return fSocketPath;
	std::string folder;
	return Folder(&folder) == B_OK ? folder + "/" + kSocketName : std::string();
}

// #pragma mark - Starting

status_t
LaunchChannel::Start(const std::vector<std::string>& words, const std::string& folder,
    const BMessenger& target, bool* handedOver, const LaunchActivation& activation)
{
	*handedOver = false;
	std::string home;
	status_t status = Folder(&home);
	if (status == B_NOT_ALLOWED)
		return _Fail(status, "the folder for the launch socket is not private to this user");
	if (status != B_OK)
		return _Fail(status, BStatusString(status));
	fLock.Reset(
	    open((home + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
	if (!fLock.IsValid())
		return _Fail(BStatusFromErrno(errno), "the launch lock cannot be opened");
	std::string socketPath = home + "/" + kSocketName;
	bigtime_t deadline = system_time() + LaunchWire::kAnswerTimeout;
	while (true) {
		// The first start holds the lock for its whole life; the kernel
		// drops it when that start ends, even by a crash.
		if (flock(fLock.Get(), LOCK_EX | LOCK_NB) == 0) {
			status = _Serve(target);
			if (status != B_OK)
				fLock.Reset();
			return status;
		}
		std::string why;
		bigtime_t left = std::max<bigtime_t>(deadline - system_time(), 0);
		switch (HandOver(socketPath, words, folder, left, &why, activation)) {
		case HandOverResult::Delivered:
			*handedOver = true;
			return B_OK;
		case HandOverResult::Unconfirmed:
			*handedOver = true;
			return _Fail(B_TIMED_OUT, why);
		case HandOverResult::OtherUser:
			return _Fail(B_NOT_ALLOWED, why);
		case HandOverResult::NotDelivered:
			break;
		}
		if (system_time() >= deadline)
			return _Fail(B_TIMED_OUT, why);
		snooze(kConnectRetryDelay);
	}
}

status_t
LaunchChannel::_Fail(status_t status, const std::string& why)
{
	fError = why;
	return status;
}

status_t
LaunchChannel::_Serve(const BMessenger& target)
{
	std::string socketPath = SocketPath();
	// We hold the lock, so a socket file left there belongs to a start
	// that has ended; the server replaces it.
	auto server = std::make_unique<LaunchServer>();
	status_t status = server->Start(socketPath, target);
	if (status != B_OK)
		return _Fail(
		    status, "the launch socket cannot be served: " + std::string(BStatusString(status)));
	fSocketPath = socketPath;
	fServer = std::move(server);
	return B_OK;
}

// #pragma mark - The wire

namespace {

constexpr const char* kStartupIdField = "startup_id";
constexpr const char* kTokenField = "activation_token";

status_t
AddToken(BMessage* message, const char* name, const std::string& token)
{
	if (token.empty())
		return B_OK;
	if (!LaunchWire::IsValidToken(token))
		return B_BAD_VALUE;
	return message->AddString(name, token);
}

// An optional token of a version 2 message: absent, of another type or not
// valid, it is simply not there.
std::string
FindToken(const BMessage& message, const char* name)
{
	std::string token;
	if (message.FindString(name, &token) != B_OK || !LaunchWire::IsValidToken(token))
		return std::string();
	return token;
}

// Version 1 wrote no version field; anything below it is damage.
status_t
FindVersion(const BMessage& message, int32* version)
{
	type_code type;
	int32 count = 0;
	if (message.GetInfo("version", &type, &count) != B_OK) {
		*version = 1;
		return B_OK;
	}
	if (type != B_INT32_TYPE || count != 1 || message.FindInt32("version", version) != B_OK
	    || *version < 1)
		return B_BAD_DATA;
	return B_OK;
}

} // namespace

status_t
LaunchChannel::Encode(const std::vector<std::string>& words, const std::string& folder,
    std::string* bytes, const LaunchActivation& activation)
{
	if (words.empty() || int32(words.size()) > kMaxWords || folder.empty() || folder[0] != '/')
		return B_BAD_VALUE;
	BMessage message(kMsgHandOver);
	status_t status = message.AddInt32("version", LaunchWire::kVersion);
	for (const std::string& word : words) {
		if (status == B_OK)
			status = message.AddString("argv", word);
	}
	if (status == B_OK)
		status = message.AddString("cwd", folder);
	if (status == B_OK)
		status = AddToken(&message, kStartupIdField, activation.startupId);
	if (status == B_OK)
		status = AddToken(&message, kTokenField, activation.token);
	std::string flat;
	if (status == B_OK)
		status = message.Flatten(&flat);
	if (status != B_OK)
		return status;
	if (flat.size() > kMaxHandOverSize)
		return B_BAD_VALUE;
	bytes->clear();
	for (int shift = 0; shift < 32; shift += 8)
		bytes->push_back(char(uint8(flat.size() >> shift)));
	bytes->append(flat);
	return B_OK;
}

status_t
LaunchChannel::Decode(const void* data, size_t size, std::vector<std::string>* words,
    std::string* folder, LaunchActivation* activation)
{
	if (data == nullptr || size > kMaxHandOverSize)
		return B_BAD_VALUE;
	BMessage message;
	status_t status = message.Unflatten(static_cast<const char*>(data), ssize_t(size));
	if (status != B_OK)
		return status;
	int32 version = 0;
	if (message.what != kMsgHandOver || FindVersion(message, &version) != B_OK)
		return B_BAD_DATA;
	type_code type;
	int32 count = 0;
	if (message.GetInfo("argv", &type, &count) != B_OK || type != B_STRING_TYPE || count < 1
	    || count > kMaxWords)
		return B_BAD_DATA;
	std::string cwd;
	if (message.FindString("cwd", &cwd) != B_OK || cwd.empty() || cwd[0] != '/')
		return B_BAD_DATA;
	std::vector<std::string> result(count);
	for (int32 i = 0; i < count; i++)
		message.FindString("argv", i, &result[i]);
	*words = std::move(result);
	*folder = std::move(cwd);
	if (activation != nullptr) {
		*activation = LaunchActivation();
		if (version >= 2) {
			activation->startupId = FindToken(message, kStartupIdField);
			activation->token = FindToken(message, kTokenField);
		}
	}
	return B_OK;
}

LaunchChannel::HandOverResult
LaunchChannel::HandOver(const std::string& socketPath, const std::vector<std::string>& words,
    const std::string& folder, bigtime_t timeout, std::string* why,
    const LaunchActivation& activation)
{
	std::string bytes;
	status_t status = Encode(words, folder, &bytes, activation);
	if (status != B_OK)
		return Failed(HandOverResult::NotDelivered, "the words cannot be sent", why);
	FileDescriptor connection;
	status = ConnectTo(socketPath, &connection);
	if (status != B_OK) {
		return Failed(HandOverResult::NotDelivered,
		    std::string("no running instance answers: ") + BStatusString(status), why);
	}
	// Our words go only to an instance of our own user.
	uid_t peer = 0;
	if (LaunchWire::PeerUser(connection.Get(), &peer) != B_OK || peer != getuid()) {
		return Failed(HandOverResult::OtherUser,
		    "the launch socket " + socketPath + " is served by another user (uid "
		        + std::to_string(peer) + ")",
		    why);
	}
	bigtime_t deadline = system_time() + timeout;
	char answer = 0;
	status = SendAll(connection.Get(), bytes.data(), bytes.size(), deadline);
	if (status == B_OK)
		status = ReceiveAnswer(connection.Get(), deadline, &answer);
	// Closing the connection now withdraws the words: uncommitted, they are
	// never shown.
	if (status == B_TIMED_OUT)
		return Failed(HandOverResult::NotDelivered, "the running instance does not answer", why);
	if (status != B_OK || answer != LaunchWire::kReceived)
		return Failed(HandOverResult::NotDelivered, "the running instance refused the words", why);
	return Commit(connection.Get(), why);
}
