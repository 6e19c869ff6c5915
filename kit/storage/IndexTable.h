// The files the attribute index knows, by absolute path, ordered so that a
// folder's contents form one range. Plain data: the index locks around it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <storage/IndexRecord.h>

class IndexTable {
public:
	void Put(const std::string& path, IndexRecord record);
	// Removes path and everything below it.
	void EraseTree(const std::string& path);
	// Makes the files below top (and top itself) exactly the given ones.
	void ReplaceTree(const std::string& top, std::vector<IndexedFile>&& files);
	void Assign(std::vector<IndexedFile>&& files);

	void Collect(size_t attribute, std::vector<AttributeIndexEntry>* entries) const;
	void CollectValues(size_t attribute, std::vector<std::string>* values) const;
	std::vector<IndexedFile> Files() const;
	size_t Count() const { return fFiles.size(); }

	// True when path is top or lies below it.
	static bool IsWithin(const std::string& path, const std::string& top);

private:
	typedef std::map<std::string, IndexRecord> FileMap;

	// The range of paths below top (top itself excluded).
	std::pair<FileMap::iterator, FileMap::iterator> Contents(const std::string& top);

	FileMap fFiles;
};
