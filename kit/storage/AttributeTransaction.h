// A set of attribute changes made to a file all at once: afterwards every
// change is in, or, after any failure, crash or full disk, none is. The new
// attributes are built on a temporary file beside the file, with its
// contents, the other attributes byte for byte, its mode and (as root) its
// owner, then flushed and renamed over it. Where a rename would break
// something — a second hard link, an owner this process cannot give, a
// folder it may not write — the changes are made in place, and undone
// from the values recorded before when one fails. A symbolic link is kept
// and its target changed. Attributes the filesystem has no room for go to
// the sidecar (AttributeStore) as with any write.
// It does not know what the attributes mean.
#pragma once

#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include <storage/AttributeSidecar.h>

class TemporaryFile;

class AttributeTransaction {
public:
	// How Commit got the changes in.
	// kSidecarOnly: the filesystem keeps none of our attributes; only the
	// sidecar changed.
	enum class Method { kNone, kReplaced, kInPlace, kSidecarOnly };

	void Set(const std::string& name, type_code type, std::string bytes);
	void Remove(const std::string& name);

	// path may be a symbolic link. B_ENTRY_NOT_FOUND when nothing is there.
	status_t Commit(const std::string& path);
	Method LastMethod() const { return fMethod; }
	// The file that was changed, a link resolved.
	const std::string& TargetPath() const { return fTarget; }

private:
	typedef std::vector<std::pair<std::string, std::optional<SidecarValue>>> ChangeList;

	status_t Replace(int fd, const struct stat& st, const SidecarEntries& before, bool* fallBack);
	status_t BuildReplacement(int fd, const struct stat& st, const SidecarEntries& before,
	    const std::string& token, TemporaryFile* temp, SidecarEntries* overflow, bool* fallBack);
	status_t WriteInPlace(int fd, const SidecarEntries& before);
	status_t MakeRoomForLink(int fd, const SidecarEntries& before);
	status_t WriteSidecarOnly(int fd, const struct stat& st, const SidecarEntries& before);
	SidecarEntries Apply(const SidecarEntries& before) const;

	ChangeList fChanges;
	std::string fTarget;
	Method fMethod = Method::kNone;
};
