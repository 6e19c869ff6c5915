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

#include <app/LaunchChannel.h>
#include <app/Message.h>
#include <support/OS.h>

namespace {

constexpr const char* kSocketName = "launch.socket";
constexpr const char* kLockName = "launch.lock";
constexpr char kAcknowledge = 'K';
// A client that stalls must not hold up the server for long.
constexpr int kReceiveTimeoutMs = 2000;
constexpr int kAcknowledgeTimeoutMs = 5000;
// How long a later start waits for a first start that is still setting up.
constexpr int kConnectAttempts = 50;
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

status_t
SocketAddress(const std::string& path, sockaddr_un* address)
{
	memset(address, 0, sizeof(*address));
	address->sun_family = AF_UNIX;
	if (path.size() >= sizeof(address->sun_path))
		return B_NAME_TOO_LONG;
	memcpy(address->sun_path, path.c_str(), path.size() + 1);
	return B_OK;
}

bool
PeerIsOurUser(int socket)
{
	ucred credentials;
	socklen_t length = sizeof(credentials);
	if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
		return false;
	return credentials.uid == getuid();
}

void
SetTimeout(int socket, int option, int milliseconds)
{
	timeval tv { milliseconds / 1000, (milliseconds % 1000) * 1000 };
	setsockopt(socket, SOL_SOCKET, option, &tv, sizeof(tv));
}

status_t
ReadExactly(int fd, void* buffer, size_t size)
{
	char* bytes = static_cast<char*>(buffer);
	while (size > 0) {
		ssize_t got = read(fd, bytes, size);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			return got < 0 ? BStatusFromErrno(errno) : B_BAD_DATA;
		bytes += got;
		size -= size_t(got);
	}
	return B_OK;
}

status_t
WriteExactly(int fd, const void* buffer, size_t size)
{
	const char* bytes = static_cast<const char*>(buffer);
	while (size > 0) {
		ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
		if (sent < 0 && errno == EINTR)
			continue;
		if (sent <= 0)
			return sent < 0 ? BStatusFromErrno(errno) : B_IO_ERROR;
		bytes += sent;
		size -= size_t(sent);
	}
	return B_OK;
}

} // namespace

LaunchChannel::LaunchChannel(const char* signature)
    : fName(FolderName(signature != nullptr ? signature : ""))
{ }

LaunchChannel::~LaunchChannel()
{
	if (!fServer.joinable())
		return;
	char wake = 1;
	ssize_t written = write(fWakeWrite.Get(), &wake, 1);
	(void)written;
	fServer.join();
	unlink(fSocketPath.c_str());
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
    const BMessenger& target, bool* handedOver)
{
	*handedOver = false;
	std::string home;
	status_t status = Folder(&home);
	if (status != B_OK)
		return status;
	fLock.Reset(
	    open((home + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
	if (!fLock.IsValid())
		return BStatusFromErrno(errno);
	std::string socketPath = home + "/" + kSocketName;
	for (int attempt = 0; attempt < kConnectAttempts; attempt++) {
		// The first start holds the lock for its whole life; the kernel
		// drops it when that start ends, even by a crash.
		if (flock(fLock.Get(), LOCK_EX | LOCK_NB) == 0) {
			status = _Serve(target);
			if (status != B_OK)
				fLock.Reset();
			return status;
		}
		if (HandOver(socketPath, words, folder) == B_OK) {
			*handedOver = true;
			return B_OK;
		}
		snooze(kConnectRetryDelay);
	}
	return B_TIMED_OUT;
}

status_t
LaunchChannel::_Serve(const BMessenger& target)
{
	std::string socketPath = SocketPath();
	sockaddr_un address;
	status_t status = SocketAddress(socketPath, &address);
	if (status != B_OK)
		return status;
	// We hold the lock, so a socket file left here belongs to a start that
	// has ended.
	unlink(socketPath.c_str());
	fListener.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
	if (!fListener.IsValid())
		return BStatusFromErrno(errno);
	if (bind(fListener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
	    || listen(fListener.Get(), 8) != 0)
		return BStatusFromErrno(errno);
	fSocketPath = socketPath;
	int pipeFds[2];
	if (pipe2(pipeFds, O_CLOEXEC) != 0)
		return BStatusFromErrno(errno);
	fWakeRead.Reset(pipeFds[0]);
	fWakeWrite.Reset(pipeFds[1]);
	fServer = std::thread(&LaunchChannel::_ServeLoop, this, target);
	return B_OK;
}

void
LaunchChannel::_ServeLoop(BMessenger target)
{
	while (true) {
		pollfd fds[2] = { { fListener.Get(), POLLIN, 0 }, { fWakeRead.Get(), POLLIN, 0 } };
		if (poll(fds, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		if (fds[1].revents != 0)
			return;
		if ((fds[0].revents & POLLIN) == 0)
			continue;
		FileDescriptor connection(accept4(fListener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
		if (!connection.IsValid())
			continue;
		if (!PeerIsOurUser(connection.Get())) {
			printf("launch: refused a hand-over from another user\n");
			continue;
		}
		_Receive(connection.Get(), target);
	}
}

void
LaunchChannel::_Receive(int connection, const BMessenger& target)
{
	SetTimeout(connection, SO_RCVTIMEO, kReceiveTimeoutMs);
	uint8 prefix[4];
	if (ReadExactly(connection, prefix, sizeof(prefix)) != B_OK)
		return;
	uint32 length = uint32(prefix[0]) | uint32(prefix[1]) << 8 | uint32(prefix[2]) << 16
	    | uint32(prefix[3]) << 24;
	if (length > kMaxHandOverSize)
		return;
	std::string bytes(length, '\0');
	if (ReadExactly(connection, bytes.data(), length) != B_OK)
		return;
	std::vector<std::string> words;
	std::string folder;
	if (Decode(bytes.data(), bytes.size(), &words, &folder) != B_OK) {
		printf("launch: ignored a damaged hand-over\n");
		return;
	}
	BMessage message(kMsgHandOver);
	for (const std::string& word : words)
		message.AddString("argv", word);
	message.AddString("cwd", folder);
	if (target.SendMessage(&message) == B_OK)
		WriteExactly(connection, &kAcknowledge, 1);
}

// #pragma mark - The wire

status_t
LaunchChannel::Encode(
    const std::vector<std::string>& words, const std::string& folder, std::string* bytes)
{
	if (words.empty() || int32(words.size()) > kMaxWords || folder.empty() || folder[0] != '/')
		return B_BAD_VALUE;
	BMessage message(kMsgHandOver);
	for (const std::string& word : words) {
		status_t status = message.AddString("argv", word);
		if (status != B_OK)
			return status;
	}
	status_t status = message.AddString("cwd", folder);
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
LaunchChannel::Decode(
    const void* data, size_t size, std::vector<std::string>* words, std::string* folder)
{
	if (data == nullptr || size > kMaxHandOverSize)
		return B_BAD_VALUE;
	BMessage message;
	status_t status = message.Unflatten(static_cast<const char*>(data), ssize_t(size));
	if (status != B_OK)
		return status;
	type_code type;
	int32 count = 0;
	if (message.what != kMsgHandOver || message.GetInfo("argv", &type, &count) != B_OK
	    || type != B_STRING_TYPE || count < 1 || count > kMaxWords)
		return B_BAD_DATA;
	std::string cwd;
	if (message.FindString("cwd", &cwd) != B_OK || cwd.empty() || cwd[0] != '/')
		return B_BAD_DATA;
	std::vector<std::string> result(count);
	for (int32 i = 0; i < count; i++)
		message.FindString("argv", i, &result[i]);
	*words = std::move(result);
	*folder = std::move(cwd);
	return B_OK;
}

status_t
LaunchChannel::HandOver(
    const std::string& socketPath, const std::vector<std::string>& words, const std::string& folder)
{
	std::string bytes;
	status_t status = Encode(words, folder, &bytes);
	if (status != B_OK)
		return status;
	sockaddr_un address;
	status = SocketAddress(socketPath, &address);
	if (status != B_OK)
		return status;
	FileDescriptor connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
	if (!connection.IsValid())
		return BStatusFromErrno(errno);
	if (connect(connection.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
		return BStatusFromErrno(errno);
	// Our words go only to an instance of our own user.
	if (!PeerIsOurUser(connection.Get()))
		return B_NOT_ALLOWED;
	status = WriteExactly(connection.Get(), bytes.data(), bytes.size());
	if (status != B_OK)
		return status;
	SetTimeout(connection.Get(), SO_RCVTIMEO, kAcknowledgeTimeoutMs);
	char answer = 0;
	status = ReadExactly(connection.Get(), &answer, 1);
	if (status != B_OK)
		return status;
	return answer == kAcknowledge ? B_OK : B_BAD_DATA;
}
