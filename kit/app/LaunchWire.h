// The exchange of one hand-over, after the client has sent its words (a
// 32-bit little-endian length, then a flattened message): the server
// answers kReceived once it holds a whole, well-formed message; the client
// then commits with kCommit, and the server posts only committed words and
// answers kDelivered (or kNotDelivered when its target is gone). A client
// that gives up before it commits has delivered nothing and may try again;
// once it has committed it never sends the words again, so one start is
// shown at most once.
//
// The message carries a "version" (int32). Version 1 (no field) holds
// "argv" and "cwd"; version 2 adds the launcher's activation: "startup_id"
// and "activation_token", each optional. A reader takes the fields of the
// versions it knows and ignores any others, so a newer start still reaches
// an older instance and the other way round.
#pragma once

#include <string>
#include <sys/types.h>

#include <support/SupportDefs.h>

struct sockaddr_un;

// What the launcher gave a start so that its window may take the focus:
// the X startup notification id (DESKTOP_STARTUP_ID) and the Wayland
// activation token (XDG_ACTIVATION_TOKEN). Either may be empty.
struct LaunchActivation {
	std::string startupId;
	std::string token;

	bool IsEmpty() const { return startupId.empty() && token.empty(); }
	bool operator==(const LaunchActivation&) const = default;
};

namespace LaunchWire {

constexpr int32 kVersion = 2;
constexpr size_t kMaxTokenLength = 255;

constexpr char kReceived = 'R';
constexpr char kCommit = 'G';
constexpr char kDelivered = 'K';
constexpr char kNotDelivered = 'N';

// The server's limit for one connection's whole exchange, from its accept
// to the commitment; a client that trickles its bytes is sent away then.
constexpr bigtime_t kExchangeTimeout = 5000000;
// How long a later start tries to reach a running instance that does not
// answer before it runs on its own, and how long it then waits for the
// confirmation of words it has committed.
constexpr bigtime_t kAnswerTimeout = 5000000;
constexpr bigtime_t kConfirmTimeout = 5000000;

// A token goes into window properties and protocol messages: printable
// ASCII without blanks, and short.
bool IsValidToken(const std::string& token);
// The activation the environment names, invalid tokens left out.
LaunchActivation ActivationFromEnvironment();

status_t SocketAddress(const std::string& path, sockaddr_un* address);
// The user at the other end of a connected socket.
status_t PeerUser(int socket, uid_t* user);

} // namespace LaunchWire
