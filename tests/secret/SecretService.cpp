/*
 * Brings up a D-Bus session bus in a scratch folder and, if asked, a keyring daemon on it. Start
 * goes strictly in that order, because the daemon is given the bus address and the check for its
 * service is itself a call over the bus. Each step polls for a visible sign of readiness, and a
 * timeout hands the log of that step to the caller.
 */
#include "SecretService.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "common/Wait.h"

namespace {

// A file that cannot be opened gives an empty string.
std::string
Log(const std::string& path)
{
	std::ifstream file(path);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

} // namespace

SecretService::SecretService(Keyring keyring)
    : fKeyring(keyring)
{ }

bool
SecretService::Installed()
{
	return ChildProcess::Installed("dbus-daemon") && ChildProcess::Installed("dbus-send")
	    && ChildProcess::Installed("gnome-keyring-daemon");
}

// dbus-send also exits with 0 when the reply is "boolean false", so the printed reply has to be
// searched as well.
bool
SecretService::Offered() const
{
	ChildResult answer = ChildProcess::Run(
	    { "dbus-send", "--bus=" + Address(), "--print-reply", "--dest=org.freedesktop.DBus",
	        "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
	        "string:org.freedesktop.secrets" },
	    ChildProcess::EnvironmentWith({}));
	return answer.status == 0 && answer.out.find("boolean true") != std::string::npos;
}

bool
SecretService::Start(std::string* problem)
{
	std::string config = fFolder.MakeFile("bus.conf",
	    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
	    "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>\n"
	    "<type>session</type>\n<listen>"
	        + Address()
	        + "</listen>\n<policy context=\"default\">\n"
	          "<allow send_destination=\"*\" eavesdrop=\"true\"/>\n<allow eavesdrop=\"true\"/>\n"
	          "<allow own=\"*\"/>\n</policy>\n</busconfig>\n");
	std::string bus = fFolder / "bus";
	// With --nofork the daemon stays the very process that fBus started, so stopping fBus reaches
	// it.
	fBus.Start({ "dbus-daemon", "--config-file=" + config, "--nofork" },
	    ChildProcess::EnvironmentWith({}), fFolder / "bus.log");
	struct stat st;
	// The socket at this path is the one named by Address().
	if (!WaitUntil([&] { return stat(bus.c_str(), &st) == 0; })) {
		*problem = "the bus does not start: " + Log(fFolder / "bus.log");
		return false;
	}
	if (fKeyring == Keyring::kNone)
		return true;
	std::string runtime = fFolder.MakeFolder("run");
	chmod(runtime.c_str(), 0700);
	// --unlock takes the new keyring's password on standard input.
	fDaemon.Start({ "sh", "-c",
	                  "printf scratch | exec gnome-keyring-daemon --unlock --components=secrets "
	                  "--foreground" },
	    ChildProcess::EnvironmentWith(
	        { "DBUS_SESSION_BUS_ADDRESS=" + Address(), "HOME=" + fFolder.MakeFolder("home"),
	            "XDG_RUNTIME_DIR=" + runtime, "XDG_DATA_HOME=" + fFolder.MakeFolder("data") }),
	    fFolder / "keyring.log");
	// A running process is not enough: the daemon is ready once it owns the service name on the
	// bus.
	if (!WaitUntil([&] { return Offered(); })) {
		*problem = "the keyring does not start: " + Log(fFolder / "keyring.log");
		return false;
	}
	return true;
}
