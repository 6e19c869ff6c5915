// A mounted filesystem, known by its device number. Queries on a volume
// search below its search root: the user's home folder on the volume that
// holds it (the user's files live there, not in the system's), else the
// mount point. It does not watch mounts; a volume unmounted later simply
// yields nothing.
#pragma once

#include <string>
#include <sys/types.h>

#include <support/SupportDefs.h>

class BDirectory;

class BVolume {
public:
	BVolume() = default;
	explicit BVolume(dev_t device);

	status_t SetTo(dev_t device);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	dev_t Device() const { return fDevice; }
	status_t GetRootDirectory(BDirectory* dir) const;
	// Where a query on this volume starts; empty while not initialised.
	const std::string& SearchRoot() const { return fSearchRoot; }

	bool operator==(const BVolume& other) const;
	bool operator!=(const BVolume& other) const { return !(*this == other); }

	// The first mount point of device in the mount table, or "".
	static std::string MountPoint(dev_t device);

private:
	dev_t fDevice = 0;
	std::string fRoot;
	std::string fSearchRoot;
	status_t fStatus = B_NO_INIT;
};
