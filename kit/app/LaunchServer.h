// Serves the launch socket in a thread of its own: accepts connections of
// our own user only, keeps several exchanges going at once, each with its
// own deadline, so a slow or stalled client holds up nobody, and posts each
// committed hand-over to the target as LaunchChannel::kMsgHandOver. It
// does not decide who serves (the channel's lock does) nor interpret the
// words.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include <app/LaunchConnection.h>
#include <app/Messenger.h>
#include <support/FileDescriptor.h>

class LaunchServer {
public:
	// More clients wait in the socket's queue until one finishes.
	static constexpr size_t kMaxConnections = 16;

	LaunchServer() = default;
	// Ends the thread and removes the socket file.
	~LaunchServer();
	LaunchServer(const LaunchServer&) = delete;
	LaunchServer& operator=(const LaunchServer&) = delete;

	// Binds the socket path (replacing whatever file is there) and starts
	// serving.
	status_t Start(const std::string& socketPath, const BMessenger& target);
	bool IsServing() const { return fThread.joinable(); }

private:
	void _Loop();
	void _Accept();
	// Finished connections are closed.
	void _Advance(size_t index);
	void _DropExpired(bigtime_t now);
	// Milliseconds to the nearest deadline, -1 for none.
	int _PollTimeout(bigtime_t now) const;
	bool _Deliver(const std::vector<std::string>& words, const std::string& folder,
	    const LaunchActivation& activation);

	std::string fSocketPath;
	BMessenger fTarget;
	FileDescriptor fListener;
	FileDescriptor fWakeRead;
	FileDescriptor fWakeWrite;
	// Touched by the server's thread only.
	std::vector<LaunchConnection> fConnections;
	bigtime_t fAcceptPausedUntil = 0;
	std::thread fThread;
};
