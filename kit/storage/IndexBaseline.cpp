#include <algorithm>
#include <cstring>

#include <storage/IndexBaseline.h>

IndexBaseline::IndexBaseline(
    std::vector<IndexedFile> files, const std::vector<IndexFolder>& folders, int64 currentSince)
    : fCurrentSince(currentSince)
{
	for (IndexedFile& file : files) {
		size_t slash = file.first.find_last_of('/');
		if (slash == std::string::npos)
			continue;
		fFiles[file.first.substr(0, slash)].fFiles.emplace_back(
		    file.first.substr(slash + 1), std::move(file.second));
	}
	for (auto& [path, folder] : fFiles)
		std::sort(folder.fFiles.begin(), folder.fFiles.end(),
		    [](const auto& a, const auto& b) { return a.first < b.first; });
	fFolders.reserve(folders.size());
	for (const IndexFolder& folder : folders)
		fFolders.emplace(folder.path, folder.node);
}

const IndexRecord*
IndexBaseline::Folder::Find(const char* name) const
{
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
