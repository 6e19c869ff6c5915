// The files the attribute index knows, by absolute path, ordered so that a
// folder's contents form one range, with the names their values hold and how
// many files hold each. Plain data: the index locks around it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <storage/IndexRecord.h>

class IndexTable {
public:
	// Without a splitter each whole value counts as one name. Names are
	// counted for the first namedSlots attributes only; the others are
	// kept for their values alone.
	explicit IndexTable(
	    std::shared_ptr<const ValueSplitter> splitter = nullptr, size_t namedSlots = SIZE_MAX);

	void Put(const std::string& path, IndexRecord record);
	// Removes path and everything below it.
	void EraseTree(const std::string& path);
	// Makes the files below top (and top itself) exactly the given ones.
	void ReplaceTree(const std::string& top, std::vector<IndexedFile>&& files);
	// Drops the files directly in folder (not below its subfolders) whose
	// names are not among the given ones.
	void RetainFolder(const std::string& folder, const std::set<std::string>& names);
	void Assign(std::vector<IndexedFile>&& files);
	// Keeps of the files now held those named in kept (sorted), as they are
	// held, drops the others and puts the given ones.
	void Retain(const std::vector<std::string>& kept, std::vector<IndexedFile>&& files);

	void Collect(size_t attribute, std::vector<AttributeIndexEntry>* entries) const;
	void CollectValues(size_t attribute, std::vector<std::string>* values) const;
	std::vector<IndexedFile> Files() const;
	// The same without the values: paths, identities and times.
	std::vector<IndexedFile> Identities() const;
	const IndexRecord* Find(const std::string& path) const;
	size_t Count() const { return fFiles.size(); }

	// The distinct names of an attribute's values, in byte order.
	std::vector<std::string> Names(size_t attribute) const;
	// True when a name came or went since the last call.
	bool TakeNamesChanged();
	bool SameNamesAs(const IndexTable& other) const;

	// True when path is top or lies below it.
	static bool IsWithin(const std::string& path, const std::string& top);

private:
	typedef std::map<std::string, IndexRecord> FileMap;

	// The range of paths below top (top itself excluded).
	std::pair<FileMap::iterator, FileMap::iterator> Contents(const std::string& top);
	FileMap::iterator Erase(FileMap::iterator file);
	void Count(const IndexRecord& record, int32 delta);

	std::shared_ptr<const ValueSplitter> fSplitter;
	size_t fNamedSlots;
	FileMap fFiles;
	// Per attribute: name -> number of files whose value holds it.
	std::vector<std::map<std::string, int32>> fNames;
	bool fNamesChanged = false;
};
