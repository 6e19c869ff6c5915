// One machine of a sync test: a home folder with its settings, state and
// data folders under a scratch folder, sync.conf pointing at a server,
// people-zem run there, and its contacts folder read and edited directly.
#pragma once

#include <string>
#include <vector>

#include "common/ScratchFolder.h"
#include "sync/ChildProcess.h"

class SyncHome {
public:
	explicit SyncHome(const std::string& name);

	std::string People() const { return fFolder / "home/people"; }
	std::string Path(const std::string& file) const { return People() + "/" + file; }
	std::string ConfigPath() const { return fFolder / "config/People.zem/sync.conf"; }
	std::string TrashFiles() const { return fFolder / "data/Trash/files"; }

	// sync.conf with the url, user, a password command and extra lines.
	void Configure(const std::string& url, const std::string& user, const std::string& password,
	    const std::string& extra = "");

	// extra: more NAME=value entries for its environment.
	ChildResult Run(
	    const std::vector<std::string>& words, const std::vector<std::string>& extra = {}) const;
	// people-zem --sync; the test fails with its output when it fails.
	ChildResult Sync() const;

	// A Person file from a vCard, as an import makes it; its path.
	std::string Add(const std::string& card);
	std::string Field(const std::string& file, int32_t field) const;
	void SetField(const std::string& file, int32_t field, const std::string& value) const;
	std::string Uid(const std::string& file) const;
	std::vector<std::string> Files() const;
	std::vector<std::string> Trashed() const;

private:
	ScratchFolder fFolder;
};
