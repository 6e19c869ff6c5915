// The sync settings: the small text file sync.conf in the settings folder,
// one "key = value" a line, "#" starting a comment. It reads, checks and
// writes the file; it neither fetches the password nor talks to a server.
#pragma once

#include <string>

class SyncConfig {
public:
	std::string url;
	std::string user;
	// Empty: the password is looked up in the Secret Service.
	std::string passwordCommand;
	std::string folder;
	std::string caFile;
	// Allows plain http to hosts other than this machine.
	bool insecure = false;
	// How long the server may stay silent before a request fails.
	int timeoutSeconds = 30;

	// $XDG_CONFIG_HOME/People.zem/sync.conf.
	static std::string DefaultPath();
	// ~/people.
	static std::string DefaultFolder();

	// False with the reason (naming the line) for text it cannot use.
	bool Parse(const std::string& text, std::string* problem);
	// False with the reason when missing, unreadable or unusable.
	bool Load(const std::string& path, std::string* problem);
	std::string Text() const;
	bool Save(const std::string& path, std::string* problem) const;

private:
	bool Take(const std::string& key, const std::string& value, std::string* problem);
};
