#include <storage/IndexBaseline.h>

IndexBaseline::IndexBaseline(
    std::vector<IndexedFile> files, const std::vector<IndexFolder>& folders, int64 currentSince)
    : fCurrentSince(currentSince)
{
	fFiles.reserve(files.size());
	for (IndexedFile& file : files)
		fFiles.emplace(std::move(file.first), std::move(file.second));
	fFolders.reserve(folders.size());
	for (const IndexFolder& folder : folders)
		fFolders.emplace(folder.path, folder.node);
}

const IndexRecord*
IndexBaseline::Find(const std::string& path) const
{
	auto it = fFiles.find(path);
	return it != fFiles.end() ? &it->second : nullptr;
}

bool
IndexBaseline::KnowsFolder(const std::string& path, uint64 node) const
{
	auto it = fFolders.find(path);
	return it != fFolders.end() && it->second == node;
}
