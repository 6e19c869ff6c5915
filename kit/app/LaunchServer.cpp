/*
 * Runs a poll loop in a background thread that takes clients from a Unix stream socket and turns
 * what they commit into messages for the target. Start() prepares the listener and a wake pipe
 * before it launches the thread; the destructor writes to that pipe and joins. Each turn polls the
 * pipe, the listener and the open connections, advances those with events, accepts new ones and
 * then drops the expired.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <app/LaunchChannel.h>
#include <app/LaunchServer.h>
#include <app/LaunchWire.h>
#include <app/Message.h>
#include <support/OS.h>

namespace {

// In microseconds, the unit of system_time(): one second.
constexpr bigtime_t kAcceptPause = 1000000;

} // namespace

LaunchServer::~LaunchServer()
{
	if (!fThread.joinable())
		return;
	// The byte's value is never read; _Loop() returns on any event at the pipe.
	char wake = 1;
	ssize_t written = write(fWakeWrite.Get(), &wake, 1);
	(void)written;
	// Joined before the members are destroyed, because the loop uses them until it returns.
	fThread.join();
	unlink(fSocketPath.c_str());
}

status_t
LaunchServer::Start(const std::string& socketPath, const BMessenger& target)
{
	sockaddr_un address;
	// Checked first, so that a path too long for an address removes no file.
	status_t status = LaunchWire::SocketAddress(socketPath, &address);
	if (status != B_OK)
		return status;
	// bind() fails on an existing path, even on a socket file left by a process that has ended.
	unlink(socketPath.c_str());
	// Non-blocking, so that _Accept() can take clients until the queue is empty without stalling
	// the loop.
	fListener.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
	if (!fListener.IsValid())
		return BStatusFromErrno(errno);
	if (bind(fListener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
	    || listen(fListener.Get(), SOMAXCONN) != 0)
		return BStatusFromErrno(errno);
	fSocketPath = socketPath;
	int pipeFds[2];
	if (pipe2(pipeFds, O_CLOEXEC) != 0)
		return BStatusFromErrno(errno);
	fWakeRead.Reset(pipeFds[0]);
	fWakeWrite.Reset(pipeFds[1]);
	fTarget = target;
	// Started last, since the thread reads the descriptors and the target without a lock.
	fThread = std::thread(&LaunchServer::_Loop, this);
	return B_OK;
}

void
LaunchServer::_Loop()
{
	std::vector<pollfd> fds;
	while (true) {
		fds.clear();
		fds.push_back({ fWakeRead.Get(), POLLIN, 0 });
		// A full table leaves later clients queued in the socket.
		bool accepting
		    = fConnections.size() < kMaxConnections && system_time() >= fAcceptPausedUntil;
		// A paused listener keeps its slot but asks for no events: connections stay at index + 2,
		// and a waiting client does not wake poll() again and again.
		fds.push_back({ fListener.Get(), short(accepting ? POLLIN : 0), 0 });
		for (const LaunchConnection& connection : fConnections)
			fds.push_back({ connection.Socket(), POLLIN, 0 });
		if (poll(fds.data(), fds.size(), _PollTimeout(system_time())) < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		if (fds[0].revents != 0)
			return;
		// From the back, so that closing one keeps the others' places.
		for (size_t index = fConnections.size(); index-- > 0;) {
			if (fds[index + 2].revents != 0)
				_Advance(index);
		}
		// Only after the loop above, since a new connection has no entry in fds yet.
		if ((fds[1].revents & POLLIN) != 0)
			_Accept();
		_DropExpired(system_time());
	}
}

void
LaunchServer::_Accept()
{
	while (fConnections.size() < kMaxConnections) {
		FileDescriptor connection(
		    accept4(fListener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
		if (!connection.IsValid()) {
			// Out of descriptors, the queued client stays readable: wait
			// a moment instead of trying again at once.
			if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
				fAcceptPausedUntil = system_time() + kAcceptPause;
			// An empty queue (EAGAIN) also ends here, without a pause.
			return;
		}
		uid_t peer = 0;
		if (LaunchWire::PeerUser(connection.Get(), &peer) != B_OK || peer != getuid()) {
			printf("launch: refused a hand-over from another user\n");
			continue;
		}
		fConnections.emplace_back(
		    std::move(connection), system_time() + LaunchWire::kExchangeTimeout);
		// What the client sent before we got to it is there already.
		_Advance(fConnections.size() - 1);
	}
}

void
LaunchServer::_Advance(size_t index)
{
	auto deliver
	    = [this](const std::vector<std::string>& words, const std::string& folder,
	          const LaunchActivation& activation) { return _Deliver(words, folder, activation); };
	if (fConnections[index].Advance(deliver) == LaunchConnection::Progress::Finished)
		fConnections.erase(fConnections.begin() + ptrdiff_t(index));
}

void
LaunchServer::_DropExpired(bigtime_t now)
{
	std::erase_if(fConnections,
	    [now](const LaunchConnection& connection) { return connection.Deadline() <= now; });
}

int
LaunchServer::_PollTimeout(bigtime_t now) const
{
	// A pause that is over must not count, or poll would return at once on every turn.
	bigtime_t nearest = fAcceptPausedUntil > now ? fAcceptPausedUntil : B_INFINITE_TIMEOUT;
	for (const LaunchConnection& connection : fConnections)
		nearest = std::min(nearest, connection.Deadline());
	// With 1500 microseconds left, the sum below gives 2499 / 1000 = 2 ms; a deadline already past
	// gives 0.
	if (nearest == B_INFINITE_TIMEOUT)
		return -1;
	// Rounded up, so that the deadline has passed when poll returns.
	return int(std::max<bigtime_t>(nearest - now + 999, 0) / 1000);
}

bool
LaunchServer::_Deliver(const std::vector<std::string>& words, const std::string& folder,
    const LaunchActivation& activation)
{
	BMessage message(LaunchChannel::kMsgHandOver);
	// Without words there is no "argv" field at all, as a field starts with its first value.
	for (const std::string& word : words)
		message.AddString("argv", word);
	message.AddString("cwd", folder);
	if (!activation.startupId.empty())
		message.AddString("startup_id", activation.startupId);
	if (!activation.token.empty())
		message.AddString("activation_token", activation.token);
	return fTarget.SendMessage(&message) == B_OK;
}
