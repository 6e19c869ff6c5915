// A scratch home for index tests, with helpers to make files, give them
// groups and wait (with a deadline) for the index to catch up.
#pragma once

#include <gtest/gtest.h>
#include <map>
#include <string>

#include <storage/AttributeIndex.h>

#include "common/ScratchHome.h"
#include "common/TestReaper.h"
#include "common/Wait.h"

class IndexSandbox {
public:
	IndexSandbox();
	IndexSandbox(const IndexSandbox&) = delete;
	IndexSandbox& operator=(const IndexSandbox&) = delete;

	const std::string& Home() const { return fHome; }
	const std::string& CacheFile() const { return fCacheFile; }
	std::string Path(const std::string& relative) const { return fHome + "/" + relative; }

	// Folders are made with their parents.
	void MakeFolder(const std::string& relative) const;
	void MakeFile(const std::string& relative) const;
	void MakeFile(const std::string& relative, const std::string& group) const;
	// Stores the group as the kit does: the text and its NUL.
	void SetGroup(const std::string& relative, const std::string& group) const;
	void SetRaw(const std::string& relative, const std::string& bytes) const;
	void Rename(const std::string& from, const std::string& to) const;
	void Remove(const std::string& relative) const;

	AttributeIndexConfig Config() const;

	// Relative path -> stored bytes, as the index answers.
	static std::map<std::string, std::string> Answer(
	    const AttributeIndex& index, const std::string& home);
	std::map<std::string, std::string> Answer(const AttributeIndex& index) const
	{
		return Answer(index, fHome);
	}
	// Relative path -> stored bytes, as an independent walk of the disk
	// finds them (regular files, links not followed).
	std::map<std::string, std::string> OnDisk() const;

	// Waits until the index answers what the disk holds; a failure lists
	// where the two differ.
	testing::AssertionResult Agrees(const AttributeIndex& index) const;

private:
	ScratchHome fScratch { "zem-index" };
	std::string fHome;
	std::string fCacheFile;
};

// The stored form of a group text: its bytes and a NUL.
inline std::string
Stored(const std::string& text)
{
	return text + std::string(1, '\0');
}
