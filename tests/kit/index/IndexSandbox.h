// A temporary home and cache folder for index tests, with helpers to make
// files, give them groups and wait (boundedly) for the index to catch up.
#pragma once

#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <storage/AttributeIndex.h>

class IndexSandbox {
public:
	IndexSandbox();
	~IndexSandbox();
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

	// Polls until the index answers what the disk holds, up to two seconds;
	// a failure lists where the two differ.
	testing::AssertionResult Agrees(const AttributeIndex& index) const;

private:
	std::string fBase;
	std::string fHome;
	std::string fCacheFile;
};

// Polls cond every few milliseconds until it holds or timeout (µs) passes.
bool Eventually(const std::function<bool()>& cond, bigtime_t timeout = 2000000);

// The stored form of a group text: its bytes and a NUL.
inline std::string
Stored(const std::string& text)
{
	return text + std::string(1, '\0');
}

// Ends the process with a message when a test is still running after the
// given seconds, so a hang fails the run instead of stalling it. (The
// common reaper lives with the window helpers, which storage tests do not
// link.)
class IndexReaper {
public:
	IndexReaper(int seconds, const char* what);
	~IndexReaper();
	IndexReaper(const IndexReaper&) = delete;
	IndexReaper& operator=(const IndexReaper&) = delete;

private:
	std::mutex fLock;
	std::condition_variable fFinished;
	bool fDone = false;
	std::thread fThread;
};
