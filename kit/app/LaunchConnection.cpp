/*
 * Runs one hand-over in three stages, each needing an exact number of bytes: 4 for the length,
 * that length for the message, 1 for the commit. Advance fills fBytes up to fWanted, then the
 * stage's method consumes them and sets up the next stage. Partial input stays in fBytes between
 * calls.
 */
#include <cerrno>
#include <cstdio>
#include <sys/socket.h>

#include <app/LaunchChannel.h>
#include <app/LaunchConnection.h>
#include <app/LaunchWire.h>

LaunchConnection::LaunchConnection(FileDescriptor socket, bigtime_t deadline)
    : fSocket(std::move(socket))
    , fDeadline(deadline)
{ }

LaunchConnection::Progress
LaunchConnection::Advance(const Deliver& deliver)
{
	while (true) {
		if (!_Fill(fWanted))
			return Progress::Finished;
		if (fBytes.size() < fWanted)
			return Progress::Waiting;
		Progress progress = Progress::Finished;
		switch (fStage) {
		case Stage::Length:
			progress = _TakeLength();
			break;
		case Stage::Body:
			progress = _TakeBody();
			break;
		case Stage::Commitment:
			return _TakeCommitment(deliver);
		}
		// Waiting from a stage means go round again, as the next stage's bytes may have arrived
		// already.
		if (progress == Progress::Finished)
			return progress;
	}
}

bool
LaunchConnection::_Fill(size_t want)
{
	char buffer[4096];
	while (fBytes.size() < want) {
		// Never reads past want, so later bytes stay in the socket: 10000 wanted and present are
		// read as 4096, 4096 and 1808.
		size_t room = std::min(want - fBytes.size(), sizeof(buffer));
		ssize_t got = recv(fSocket.Get(), buffer, room, MSG_DONTWAIT);
		if (got > 0) {
			fBytes.append(buffer, size_t(got));
			continue;
		}
		if (got < 0 && errno == EINTR)
			continue;
		// Nothing more yet; an end or an error means the peer has gone.
		return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
	}
	return true;
}

LaunchConnection::Progress
LaunchConnection::_TakeLength()
{
	const uint8* prefix = reinterpret_cast<const uint8*>(fBytes.data());
	// Bytes 2C 01 00 00 give 44 + 256 = 300.
	uint32 length = uint32(prefix[0]) | uint32(prefix[1]) << 8 | uint32(prefix[2]) << 16
	    | uint32(prefix[3]) << 24;
	// Checked before it becomes fWanted, which bounds how far fBytes can grow.
	if (length > LaunchChannel::kMaxHandOverSize)
		return Progress::Finished;
	fBytes.clear();
	fWanted = length;
	fStage = Stage::Body;
	return Progress::Waiting;
}

LaunchConnection::Progress
LaunchConnection::_TakeBody()
{
	if (LaunchChannel::Decode(fBytes.data(), fBytes.size(), &fWords, &fFolder, &fActivation)
	    != B_OK) {
		printf("launch: ignored a damaged hand-over\n");
		return Progress::Finished;
	}
	fBytes.clear();
	fWanted = 1;
	fStage = Stage::Commitment;
	// A peer that has gone already cannot commit: nothing to keep.
	return _Answer(LaunchWire::kReceived) ? Progress::Waiting : Progress::Finished;
}

LaunchConnection::Progress
LaunchConnection::_TakeCommitment(const Deliver& deliver)
{
	if (fBytes[0] != LaunchWire::kCommit)
		return Progress::Finished;
	// Finished follows whatever deliver returns, so the words are handed on at most once.
	bool delivered = deliver(fWords, fFolder, fActivation);
	_Answer(delivered ? LaunchWire::kDelivered : LaunchWire::kNotDelivered);
	return Progress::Finished;
}

bool
LaunchConnection::_Answer(char answer)
{
	return send(fSocket.Get(), &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
}
