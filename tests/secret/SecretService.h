// A private D-Bus session bus for one test, with a real Secret Service on
// it when asked: gnome-keyring-daemon with a scratch keyring, unlocked
// with a password of the test's own. Both are stopped when the object
// goes. The bus reads no service files, so nothing else starts on it: a
// bus without the keyring is a desktop without a Secret Service.
#pragma once

#include <string>

#include "common/ScratchFolder.h"
#include "sync/ChildProcess.h"

class SecretService {
public:
	enum class Keyring { kNone, kRunning };

	explicit SecretService(Keyring keyring);

	static bool Installed();

	// False with the logs in problem when the bus or the keyring do not
	// come up.
	bool Start(std::string* problem);
	// For DBUS_SESSION_BUS_ADDRESS.
	std::string Address() const { return "unix:path=" + (fFolder / "bus"); }

private:
	bool Offered() const;

	Keyring fKeyring;
	ScratchFolder fFolder { "zem-secret" };
	ChildProcess fBus;
	ChildProcess fDaemon;
};
