// Helpers for the single-launch tests: a runtime folder of the test's own,
// a looper that records hand-overs, a first start serving its socket, and
// raw connections to that socket.
#pragma once

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include <app/LaunchChannel.h>
#include <support/FileDescriptor.h>

#include "LoopTestSupport.h"
#include "common/ScopedVariable.h"
#include "common/ScratchFolder.h"

namespace launchtest {

constexpr const char* kSignature = "application/x-vnd.zem-launchtest";

// A fresh XDG_RUNTIME_DIR for the test, and the old one back afterwards.
class RuntimeFolder {
public:
	const std::string& Path() const { return fFolder.Path(); }

private:
	ScratchFolder fFolder { "zem-runtime" };
	ScopedVariable fVariable { "XDG_RUNTIME_DIR", fFolder.Path().c_str() };
};

struct Target {
	Record record;
	RecordingLooper* looper;

	Target()
	    : looper(new RecordingLooper("target", &record))
	{
		looper->Run();
	}
	~Target()
	{
		looper->Lock();
		looper->Quit();
	}
	BMessenger Messenger() const { return BMessenger(looper); }
};

// A first start serving its socket in a runtime folder of its own.
struct Serving {
	RuntimeFolder runtime;
	Target target;
	LaunchChannel channel { kSignature };

	Serving()
	{
		bool handedOver = true;
		EXPECT_EQ(channel.Start({ "people" }, "/", target.Messenger(), &handedOver), B_OK);
		EXPECT_FALSE(handedOver);
		EXPECT_TRUE(channel.IsServing());
	}
};

inline std::vector<std::string>
Words(const BMessage& message)
{
	std::vector<std::string> words;
	std::string word;
	for (int32 i = 0; message.FindString("argv", i, &word) == B_OK; i++)
		words.push_back(word);
	return words;
}

// A plain connection to the socket, or an invalid descriptor.
inline FileDescriptor
Connect(const std::string& path)
{
	FileDescriptor connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
	sockaddr_un address {};
	address.sun_family = AF_UNIX;
	strcpy(address.sun_path, path.c_str());
	if (connect(connection.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
		connection.Reset();
	return connection;
}

inline std::string
SelfPath()
{
	char self[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
	return length > 0 ? std::string(self, size_t(length)) : std::string();
}

} // namespace launchtest
