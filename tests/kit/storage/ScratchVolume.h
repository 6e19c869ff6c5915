// A filesystem mounted for one test and taken down after it: an ext4 image
// with a chosen block size and without ea_inode, so all of a file's
// attributes share one block of that size, or a ramfs, which lists a file's
// attributes but refuses user ones. Needs root, mount and (for ext4)
// mkfs.ext4; WhyNot says what was missing, for a skip message.
#pragma once

#include <string>
#include <sys/mount.h>
#include <unistd.h>

#include "kit/storage/StorageTestSupport.h"

namespace storage_test {

class ScratchVolume {
public:
	enum class Kind { kExt4, kRamfs };

	explicit ScratchVolume(Kind kind, int blockSize = 4096)
	    : fKind(kind)
	    , fImage(fFolder / "image")
	    , fMount(fFolder / "mnt")
	{
		if (geteuid() != 0) {
			fWhyNot = "mounting needs root";
			return;
		}
		if ((kind == Kind::kExt4 && !HaveCommand("mkfs.ext4")) || !HaveCommand("mount")) {
			fWhyNot = "mkfs.ext4 or mount is missing";
			return;
		}
		std::string make = "mkdir -p '" + fMount + "'";
		if (kind == Kind::kExt4)
			make += " && truncate -s 16M '" + fImage + "' && mkfs.ext4 -q -F -b "
			    + std::to_string(blockSize) + " -O ^ea_inode '" + fImage + "' >/dev/null 2>&1";
		if (!RunCommand(make + " && " + MountCommand()).has_value()) {
			fWhyNot = "the volume could not be made or mounted here";
			return;
		}
		fMounted = true;
	}
	~ScratchVolume()
	{
		if (fMounted)
			umount2(fMount.c_str(), MNT_DETACH);
	}
	ScratchVolume(const ScratchVolume&) = delete;
	ScratchVolume& operator=(const ScratchVolume&) = delete;

	bool Mounted() const { return fMounted; }
	const std::string& WhyNot() const { return fWhyNot; }
	const std::string& Path() const { return fMount; }
	std::string operator/(const std::string& name) const { return fMount + "/" + name; }

	// An ext4 image mounted afresh, so nothing is read from caches.
	bool MountAgain()
	{
		return fKind == Kind::kExt4
		    && RunCommand("umount '" + fMount + "' && " + MountCommand()).has_value();
	}
	bool MakeReadOnly()
	{
		return RunCommand("mount -o remount,ro '" + fMount + "' 2>&1").has_value();
	}

private:
	std::string MountCommand() const
	{
		if (fKind == Kind::kRamfs)
			return "mount -t ramfs ramfs '" + fMount + "' 2>&1";
		return "mount -o loop '" + fImage + "' '" + fMount + "' 2>&1";
	}

	TempFolder fFolder;
	Kind fKind;
	std::string fImage;
	std::string fMount;
	std::string fWhyNot;
	bool fMounted = false;
};

} // namespace storage_test
