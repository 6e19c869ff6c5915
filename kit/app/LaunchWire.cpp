/*
 * Helpers for the hand-over socket and its activation tokens: they filter tokens from the
 * environment, build the socket's address and ask the kernel for the peer's user.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>

#include <app/LaunchWire.h>

namespace LaunchWire {

bool
IsValidToken(const std::string& token)
{
	if (token.size() > kMaxTokenLength)
		return false;
	for (char c : token) {
		// Bytes from 0x80 up fail either way: a signed char makes them negative, an unsigned one
		// puts them above '~'.
		if (c <= ' ' || c > '~')
			return false;
	}
	return true;
}

LaunchActivation
ActivationFromEnvironment()
{
	auto take = [](const char* name) {
		const char* value = getenv(name);
		std::string token = value != nullptr ? value : "";
		return IsValidToken(token) ? token : std::string();
	};
	return LaunchActivation { take("DESKTOP_STARTUP_ID"), take("XDG_ACTIVATION_TOKEN") };
}

status_t
SocketAddress(const std::string& path, sockaddr_un* address)
{
	memset(address, 0, sizeof(*address));
	address->sun_family = AF_UNIX;
	// The terminator needs a place too: a sun_path of 108 bytes takes at most 107 characters.
	if (path.size() >= sizeof(address->sun_path))
		return B_NAME_TOO_LONG;
	memcpy(address->sun_path, path.c_str(), path.size() + 1);
	return B_OK;
}

status_t
PeerUser(int socket, uid_t* user)
{
	ucred credentials;
	socklen_t length = sizeof(credentials);
	if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
		return BStatusFromErrno(errno);
	*user = credentials.uid;
	return B_OK;
}

} // namespace LaunchWire
