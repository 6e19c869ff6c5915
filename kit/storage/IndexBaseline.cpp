/*
 * Arranges a flat list of indexed files and folders by parent folder, so that a walk can ask about
 * one folder at a time. The constructor does all the building, including the sort that
 * Folder::Find relies on; the lookups afterwards only read.
 */
#include <algorithm>
#include <cstring>

#include <storage/IndexBaseline.h>

namespace {

// The folder part of path and its last name; false when the name could
// lead anywhere but one level down (empty, "." or "..").
bool
SplitLast(const std::string& path, std::string* folder, const char** name)
{
	size_t slash = path.find_last_of('/');
	if (slash == std::string::npos)
		return false;
	*name = path.c_str() + slash + 1;
	// name points into path's own characters, so it is valid only while path is alive and
	// unchanged.
	if (**name == '\0' || strcmp(*name, ".") == 0 || strcmp(*name, "..") == 0)
		return false;
	folder->assign(path, 0, slash);
	return true;
}

} // namespace

IndexBaseline::IndexBaseline(const std::vector<IndexedFile>& files,
    const std::vector<IndexFolder>& folders, int64 currentSince, int64 othersSince, Scope scope,
    const std::vector<std::string>& checked)
    : fCurrentSince(currentSince)
    , fOthersSince(std::min(othersSince, currentSince))
    , fScope(scope)
{
	std::string parent;
	const char* name = nullptr;
	for (const IndexedFile& file : files) {
		if (!SplitLast(file.first, &parent, &name))
			continue;
		fFiles[parent].fFiles.emplace_back(name, file.second.Identity());
	}
	// Find searches by halves, so each folder's files must be in name order before the first
	// lookup.
	for (auto& [path, folder] : fFiles)
		std::sort(folder.fFiles.begin(), folder.fFiles.end(),
		    [](const auto& a, const auto& b) { return a.first < b.first; });
	for (const std::string& path : checked) {
		// A checked folder without listed files gets no entry here, so FilesIn still returns null
		// for it.
		if (auto it = fFiles.find(path); it != fFiles.end())
			it->second.fChecked = true;
	}
	fFolders.reserve(folders.size());
	for (const IndexFolder& folder : folders) {
		fFolders.emplace(folder.path, folder.node);
		if (SplitLast(folder.path, &parent, &name))
			fSubfolders[parent].push_back(folder);
	}
}

const IndexRecord*
IndexBaseline::Folder::Find(const char* name) const
{
	// lower_bound gives the first name not less than the wanted one, which may be a different
	// name: among "a" and "c", looking for "b" stops at "c". Hence the equality test below.
	auto it = std::lower_bound(
	    fFiles.begin(), fFiles.end(), name, [](const auto& file, const char* wanted) {
		    return strcmp(file.first.c_str(), wanted) < 0;
	    });
	return it != fFiles.end() && it->first == name ? &it->second : nullptr;
}

const IndexBaseline::Folder*
IndexBaseline::FilesIn(const std::string& folder) const
{
	auto it = fFiles.find(folder);
	return it != fFiles.end() ? &it->second : nullptr;
}

bool
IndexBaseline::KnowsFolder(const std::string& path, uint64 node) const
{
	auto it = fFolders.find(path);
	return it != fFolders.end() && it->second == node;
}

const std::vector<IndexFolder>&
IndexBaseline::FoldersIn(const std::string& folder) const
{
	// Static because a reference to it is returned and has to outlive the call.
	static const std::vector<IndexFolder> kNone;
	auto it = fSubfolders.find(folder);
	return it != fSubfolders.end() ? it->second : kNone;
}
