// The hand-over between two starts of a single-launch program. The first
// start holds a lock and serves a Unix socket in a private per-user folder
// (LaunchServer); a later start sends its words and current folder there
// and ends. What arrives is checked (peer's user, sizes, the message's
// shape) and posted to the target as kMsgHandOver, at most once for each
// start (LaunchWire); the channel does not interpret the words.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <app/LaunchWire.h>
#include <app/Messenger.h>
#include <support/FileDescriptor.h>

class LaunchServer;

class LaunchChannel {
public:
	// Posted to the target: "argv" (strings, argv[0] first), "cwd" (the
	// sender's absolute current folder) and, when the sender had them,
	// "startup_id" and "activation_token".
	static constexpr uint32 kMsgHandOver = FourCC("_LHO");
	static constexpr size_t kMaxHandOverSize = size_t(256) * 1024;
	static constexpr int32 kMaxWords = 4096;

	explicit LaunchChannel(const char* signature);
	~LaunchChannel();
	LaunchChannel(const LaunchChannel&) = delete;
	LaunchChannel& operator=(const LaunchChannel&) = delete;

	enum class HandOverResult {
		Delivered,
		// Nothing was delivered; trying again is safe.
		NotDelivered,
		// The words were committed but not confirmed: they may still be
		// shown, so they must not be sent or shown again.
		Unconfirmed,
		// Another user serves the socket; nothing was sent.
		OtherUser,
	};

	// Hands the words to the running instance (*handedOver true), or serves
	// the socket and posts later starts' words to target. *handedOver with
	// an error: the words went but their delivery was not confirmed. An
	// error without it means neither: the caller runs on its own.
	// ErrorText() says why.
	status_t Start(const std::vector<std::string>& words, const std::string& folder,
	    const BMessenger& target, bool* handedOver,
	    const LaunchActivation& activation = LaunchActivation());
	bool IsServing() const;
	std::string ErrorText() const { return fError; }

	// The folder that holds the socket and its lock, made private if needed.
	status_t Folder(std::string* folder) const;
	std::string SocketPath() const;

	// The bytes on the wire: a 32-bit little-endian length, then a flattened
	// message. Decode takes the message part and checks its shape; a token
	// that is not valid is dropped, the words still count.
	static status_t Encode(const std::vector<std::string>& words, const std::string& folder,
	    std::string* bytes, const LaunchActivation& activation = LaunchActivation());
	static status_t Decode(const void* data, size_t size, std::vector<std::string>* words,
	    std::string* folder, LaunchActivation* activation = nullptr);

	// One attempt to hand over to whoever serves the socket path, waiting
	// up to the timeout for it to take the words; why says what failed.
	static HandOverResult HandOver(const std::string& socketPath,
	    const std::vector<std::string>& words, const std::string& folder,
	    bigtime_t timeout = LaunchWire::kAnswerTimeout, std::string* why = nullptr,
	    const LaunchActivation& activation = LaunchActivation());

private:
	status_t _Serve(const BMessenger& target);
	status_t _Fail(status_t status, const std::string& why);

	std::string fName;
	std::string fError;
	// Set once serving.
	std::string fSocketPath;
	FileDescriptor fLock;
	std::unique_ptr<LaunchServer> fServer;
};
