/*
 * Turns settings text into fields and back. Load caps the file's size and hands the text to Parse,
 * which resets the object, splits each line at its "=" and lets Take check and store the pair. The
 * first bad line ends the parse, with the fields before it already stored, so after a false return
 * the object holds a partial mix. Save writes what Text builds, which leaves out optional settings
 * still at their defaults.
 */
#include "sync/SyncConfig.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <storage/FindDirectory.h>
#include <storage/Path.h>
#include <storage/TemporaryFile.h>

namespace {

constexpr size_t kMaxConfigBytes = size_t(64) * 1024;

std::string
Trimmed(const std::string& text)
{
	// The "\r" lets files with CRLF line ends parse, as getline strips only the "\n".
	size_t start = text.find_first_not_of(" \t\r");
	if (start == std::string::npos)
		return std::string();
	size_t end = text.find_last_not_of(" \t\r");
	return text.substr(start, end - start + 1);
}

std::string
HomeFolder()
{
	BPath home;
	if (find_directory(B_USER_DIRECTORY, &home, false) != B_OK)
		return std::string();
	return home.Path();
}

// "~" and "~/..." are the home folder, as a user writes them.
std::string
Expanded(const std::string& path)
{
	if (path == "~")
		return HomeFolder();
	// Only the "~" is dropped: "~/people" gives the home folder plus "/people". "~name/x" stays as
	// written.
	if (path.compare(0, 2, "~/") == 0)
		return HomeFolder() + path.substr(1);
	return path;
}

} // namespace

std::string
SyncConfig::DefaultPath()
{
	BPath settings;
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings, false) != B_OK)
		return std::string();
	return std::string(settings.Path()) + "/People.zem/sync.conf";
}

std::string
SyncConfig::DefaultFolder()
{
	return HomeFolder() + "/people";
}

bool
SyncConfig::Take(const std::string& key, const std::string& value, std::string* problem)
{
	// A key given twice keeps its last value.
	if (key == "url")
		url = value;
	else if (key == "user")
		user = value;
	else if (key == "password-command")
		passwordCommand = value;
	else if (key == "folder")
		folder = Expanded(value);
	else if (key == "ca-file")
		caFile = Expanded(value);
	else if (key == "insecure" && (value == "true" || value == "false"))
		insecure = value == "true";
	else if (key == "timeout") {
		char* end = nullptr;
		long seconds = std::strtol(value.c_str(), &end, 10);
		// "30s" is refused because end stops at the "s". An empty value leaves end at the
		// terminator, hence its own test, and a number too big for long is clamped by strtol and
		// fails the range.
		if (value.empty() || *end != '\0' || seconds < 1 || seconds > 600) {
			*problem = "timeout must be a number of seconds from 1 to 600";
			return false;
		}
		timeoutSeconds = int(seconds);
	} else {
		*problem = key == "insecure" ? "insecure must be true or false"
		                             : "unknown setting \"" + key + "\"";
		return false;
	}
	return true;
}

bool
SyncConfig::Parse(const std::string& text, std::string* problem)
{
	*this = SyncConfig();
	folder = DefaultFolder();
	std::istringstream lines(text);
	std::string line;
	for (int number = 1; std::getline(lines, line); number++) {
		line = Trimmed(line);
		if (line.empty() || line[0] == '#')
			continue;
		// Only the first "=" splits, so a value may hold more: "password-command = get --id=5"
		// keeps "get --id=5".
		size_t equals = line.find('=');
		std::string reason = "no \"=\"";
		if (equals != std::string::npos
		    && Take(Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)), &reason))
			continue;
		*problem = "line " + std::to_string(number) + ": " + reason;
		return false;
	}
	if (url.empty()) {
		*problem = "no url is set";
		return false;
	}
	return true;
}

bool
SyncConfig::Load(const std::string& path, std::string* problem)
{
	std::ifstream file(path, std::ios::binary);
	if (!file) {
		*problem = path + ": " + std::strerror(errno);
		return false;
	}
	// One byte over the limit is asked for, so that a file too large shows itself without being
	// read whole.
	std::string text(kMaxConfigBytes + 1, '\0');
	file.read(text.data(), std::streamsize(text.size()));
	text.resize(size_t(file.gcount()));
	if (text.size() > kMaxConfigBytes) {
		*problem = path + ": too large for a settings file";
		return false;
	}
	if (!Parse(text, problem)) {
		*problem = path + ": " + *problem;
		return false;
	}
	return true;
}

std::string
SyncConfig::Text() const
{
	std::string text = "url = " + url + "\n";
	if (!user.empty())
		text += "user = " + user + "\n";
	if (!passwordCommand.empty())
		text += "password-command = " + passwordCommand + "\n";
	text += "folder = " + folder + "\n";
	if (!caFile.empty())
		text += "ca-file = " + caFile + "\n";
	if (insecure)
		text += "insecure = true\n";
	// Compared with a fresh object, so the default stays defined in one place.
	if (timeoutSeconds != SyncConfig().timeoutSeconds)
		text += "timeout = " + std::to_string(timeoutSeconds) + "\n";
	return text;
}

bool
SyncConfig::Save(const std::string& path, std::string* problem) const
{
	size_t slash = path.rfind('/');
	if (slash != std::string::npos)
		create_directory(path.substr(0, slash).c_str(), 0700);
	std::string text = Text();
	status_t status = TemporaryFile::WriteAtomically(path, text.data(), text.size(), 0600);
	if (status != B_OK) {
		*problem = path + ": " + BStatusString(status);
		return false;
	}
	return true;
}
