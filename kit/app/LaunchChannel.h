// The hand-over between two starts of a single-launch program. The first
// start serves a Unix socket in a private per-user folder; a later start
// sends its words and current folder there and ends. What arrives is
// checked (peer's user, sizes, the message's shape) and posted to the
// target as kMsgHandOver; the channel does not interpret the words.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include <app/Messenger.h>
#include <support/FileDescriptor.h>

class LaunchChannel {
public:
	// Posted to the target: "argv" (strings, argv[0] first) and "cwd" (the
	// sender's absolute current folder).
	static constexpr uint32 kMsgHandOver = FourCC("_LHO");
	static constexpr size_t kMaxHandOverSize = 256 * 1024;
	static constexpr int32 kMaxWords = 4096;

	explicit LaunchChannel(const char* signature);
	~LaunchChannel();
	LaunchChannel(const LaunchChannel&) = delete;
	LaunchChannel& operator=(const LaunchChannel&) = delete;

	// Hands the words to the running instance (*handedOver true), or serves
	// the socket and posts later starts' words to target. An error means
	// neither: the caller runs on its own.
	status_t Start(const std::vector<std::string>& words, const std::string& folder,
	    const BMessenger& target, bool* handedOver);
	bool IsServing() const { return fServer.joinable(); }

	// The folder that holds the socket and its lock, made private if needed.
	status_t Folder(std::string* folder) const;
	std::string SocketPath() const;

	// The bytes on the wire: a 32-bit little-endian length, then a flattened
	// message. Decode takes the message part and checks its shape.
	static status_t Encode(
	    const std::vector<std::string>& words, const std::string& folder, std::string* bytes);
	static status_t Decode(
	    const void* data, size_t size, std::vector<std::string>* words, std::string* folder);

	// One attempt to hand over to whoever serves the socket path.
	static status_t HandOver(const std::string& socketPath, const std::vector<std::string>& words,
	    const std::string& folder);

private:
	status_t _Serve(const BMessenger& target);
	void _ServeLoop(BMessenger target);
	void _Receive(int connection, const BMessenger& target);

	std::string fName;
	// Set once serving; removed again when the channel goes.
	std::string fSocketPath;
	FileDescriptor fLock;
	FileDescriptor fListener;
	FileDescriptor fWakeRead;
	FileDescriptor fWakeWrite;
	std::thread fServer;
};
