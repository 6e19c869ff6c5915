/*
 * Turns path input into a clean absolute path kept as text. The overloads for a folder, ref or
 * entry first obtain a path string and hand it to the SetTo for text, which joins the leaf,
 * cleans, resolves links on request, checks the length and only then stores. Text and status
 * change together: the text is empty unless the status is B_OK, and a stored path begins with a
 * slash, which Leaf relies on.
 */
#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include <storage/Directory.h>
#include <storage/EntryPath.h>
#include <storage/Path.h>
#include <storage/StorageDefs.h>
#include <support/PathParts.h>

namespace {

std::string
CurrentFolder()
{
	char buffer[PATH_MAX];
	// getcwd fails, for instance, when the current folder was removed; Clean passes the empty
	// string on as its own failure.
	return getcwd(buffer, sizeof(buffer)) != nullptr ? buffer : "";
}

// realpath() of the folder part when it exists, so links there are resolved.
std::string
ResolveFolder(const std::string& path)
{
	char resolved[PATH_MAX];
	// A folder part that cannot be resolved is no error: the cleaned text is used as it is.
	if (realpath(PathParts::Folder(path).c_str(), resolved) == nullptr)
		return path;
	// The leaf is joined back unresolved, so a link as the last component stays a link. The root
	// folder has no leaf.
	std::string leaf = PathParts::Leaf(path);
	return leaf.empty() ? std::string(resolved) : PathParts::Join(resolved, leaf);
}

} // namespace

BPath::BPath(const char* path, const char* leaf, bool normalize) { SetTo(path, leaf, normalize); }

BPath::BPath(const BDirectory* dir, const char* leaf, bool normalize)
{
	SetTo(dir, leaf, normalize);
}

BPath::BPath(const entry_ref* ref) { SetTo(ref); }

BPath::BPath(const BEntry* entry) { SetTo(entry); }

std::string
BPath::Clean(const std::string& path)
{
	if (path.empty())
		return std::string();
	std::string absolute = path;
	if (path[0] != '/') {
		std::string current = CurrentFolder();
		if (current.empty())
			return std::string();
		absolute = current + "/" + path;
	}
	// For "/a/./b//../c" the parts grow to a, b, then ".." takes b away and c follows, giving
	// "/a/c". A ".." with nothing left to remove is dropped, so "/.." is "/".
	std::vector<std::string> parts;
	std::string::size_type at = 0;
	while (at <= absolute.size()) {
		std::string::size_type slash = absolute.find('/', at);
		if (slash == std::string::npos)
			slash = absolute.size();
		std::string part = absolute.substr(at, slash - at);
		if (part == "..") {
			if (!parts.empty())
				parts.pop_back();
		} else if (!part.empty() && part != ".") {
			parts.push_back(part);
		}
		at = slash + 1;
	}
	std::string clean;
	for (const std::string& part : parts)
		clean += "/" + part;
	return clean.empty() ? "/" : clean;
}

status_t
BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
	Unset();
	if (path == nullptr || path[0] == '\0' || (leaf != nullptr && leaf[0] == '/'))
		return fStatus = B_BAD_VALUE;
	std::string full(path);
	if (leaf != nullptr && leaf[0] != '\0')
		full += std::string("/") + leaf;
	std::string clean = Clean(full);
	if (clean.empty())
		return fStatus = B_ENTRY_NOT_FOUND;
	// Cleaning has already removed each ".." by text, so links are resolved in what remains, not
	// in the path as it was given.
	if (normalize)
		clean = ResolveFolder(clean);
	// The limit counts the NUL, so 1023 bytes is the longest path kept.
	if (clean.size() >= B_PATH_NAME_LENGTH)
		return fStatus = B_NAME_TOO_LONG;
	fPath = clean;
	return fStatus = B_OK;
}

status_t
BPath::SetTo(const BDirectory* dir, const char* leaf, bool normalize)
{
	Unset();
	if (dir == nullptr || dir->InitCheck() != B_OK)
		return fStatus = B_BAD_VALUE;
	return SetTo(dir->PathName().c_str(), leaf, normalize);
}

status_t
BPath::SetTo(const entry_ref* ref)
{
	std::string path;
	status_t status = EntryPath::OfRef(ref, &path);
	return status == B_OK ? SetTo(path.c_str()) : Fail(status);
}

status_t
BPath::SetTo(const BEntry* entry)
{
	std::string path;
	status_t status = EntryPath::OfEntry(entry, &path);
	return status == B_OK ? SetTo(path.c_str()) : Fail(status);
}

status_t
BPath::Fail(status_t status)
{
	Unset();
	return fStatus = status;
}

void
BPath::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

status_t
BPath::Append(const char* path, bool normalize)
{
	if (fStatus != B_OK)
		return fStatus;
	// A refused argument leaves the current path intact, whereas a failure inside SetTo below
	// leaves the object without one.
	if (path == nullptr || path[0] == '/')
		return B_BAD_VALUE;
	// SetTo starts by clearing fPath, so it must be given a copy and not fPath's own characters.
	std::string base = fPath;
	return SetTo(base.c_str(), path, normalize);
}

const char*
BPath::Path() const
{
	return fStatus == B_OK ? fPath.c_str() : nullptr;
}

const char*
BPath::Leaf() const
{
	if (fStatus != B_OK)
		return nullptr;
	// In "/a/b" the last slash is at 2, so the result starts at 3. It points into fPath and is
	// valid only until the path changes.
	return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t
BPath::GetParent(BPath* parent) const
{
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	if (fPath == "/")
		return B_ENTRY_NOT_FOUND;
	return parent->SetTo(PathParts::Folder(fPath).c_str());
}

bool
BPath::operator==(const BPath& other) const
{
	// Two unset paths are equal; two that failed with different errors are not.
	return fStatus == other.fStatus && fPath == other.fPath;
}

bool
BPath::operator==(const char* path) const
{
	if (path == nullptr)
		return fStatus != B_OK;
	// The argument is not cleaned first, so "/a/" does not equal a stored "/a".
	return fStatus == B_OK && fPath == path;
}
