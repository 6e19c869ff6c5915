// A fresh folder for one test, removed with everything in it when the
// object goes (only by the process that made it, so a forked child that
// returns does not remove its parent's folder).
#pragma once

#include <string>
#include <sys/types.h>

class ScratchFolder {
public:
	// Made under base (the system's temporary folder when empty), named
	// prefix-XXXXXX. Path() is empty when it could not be made.
	explicit ScratchFolder(const std::string& prefix = "zem-test", const std::string& base = "");
	~ScratchFolder();

	ScratchFolder(const ScratchFolder&) = delete;
	ScratchFolder& operator=(const ScratchFolder&) = delete;

	const std::string& Path() const { return fPath; }
	std::string operator/(const std::string& name) const { return fPath + "/" + name; }

	// A file (with its folders) holding contents, or a folder; the path.
	std::string MakeFile(const std::string& name, const std::string& contents = "") const;
	std::string MakeFolder(const std::string& name) const;

private:
	std::string fPath;
	pid_t fOwner;
};
