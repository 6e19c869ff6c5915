// One connection accepted by the launch server. It reads the length and the
// message as they arrive, without blocking, answers kReceived when the
// words are whole and well-formed, and hands them on only once the client
// commits. It gives up on damaged bytes, when the peer goes, and at its
// deadline, which the server watches. It does not accept or check the
// peer; the server does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <app/LaunchWire.h>
#include <support/FileDescriptor.h>
#include <support/SupportDefs.h>

class LaunchConnection {
public:
	// Returns whether the words reached the application.
	using Deliver = std::function<bool(
	    const std::vector<std::string>&, const std::string&, const LaunchActivation&)>;

	enum class Progress { Waiting, Finished };

	// The socket is non-blocking.
	LaunchConnection(FileDescriptor socket, bigtime_t deadline);

	int Socket() const { return fSocket.Get(); }
	bigtime_t Deadline() const { return fDeadline; }

	// Takes what has arrived. Finished: the connection may be closed
	// (delivered, refused or abandoned by the peer).
	Progress Advance(const Deliver& deliver);

private:
	enum class Stage { Length, Body, Commitment };

	// Reads into fBytes up to want bytes; false when the peer has gone
	// or the socket failed.
	bool _Fill(size_t want);
	Progress _TakeLength();
	Progress _TakeBody();
	Progress _TakeCommitment(const Deliver& deliver);
	bool _Answer(char answer);

	FileDescriptor fSocket;
	bigtime_t fDeadline;
	Stage fStage = Stage::Length;
	std::string fBytes;
	size_t fWanted = 4;
	std::vector<std::string> fWords;
	std::string fFolder;
	LaunchActivation fActivation;
};
