/*
 * Builds and changes files in a scratch home, then compares what an index answers with what a
 * separate read of the disk finds. Both sides become maps from a path relative to home to the raw
 * attribute bytes, so the order of entries does not matter. The file helpers change the disk alone
 * and tell the index nothing.
 */
#include "IndexSandbox.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <support/OS.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kGroupXattr = "user.META:group";

} // namespace

// fHome and fCacheFile are filled from fScratch, so fScratch must stay declared before them in the
// class.
IndexSandbox::IndexSandbox()
    : fHome(fScratch.Home())
    , fCacheFile(fScratch.Cache() + "/people-zem/attribute-index")
{
	EXPECT_FALSE(fScratch.Root().empty());
}

void
IndexSandbox::MakeFolder(const std::string& relative) const
{
	fs::create_directories(Path(relative));
}

void
IndexSandbox::MakeFile(const std::string& relative) const
{
	fs::create_directories(fs::path(Path(relative)).parent_path());
	FILE* file = fopen(Path(relative).c_str(), "w");
	ASSERT_NE(file, nullptr) << relative;
	fclose(file);
}

void
IndexSandbox::MakeFile(const std::string& relative, const std::string& group) const
{
	MakeFile(relative);
	SetGroup(relative, group);
}

void
IndexSandbox::SetGroup(const std::string& relative, const std::string& group) const
{
	SetRaw(relative, Stored(group));
}

void
IndexSandbox::SetRaw(const std::string& relative, const std::string& bytes) const
{
	ASSERT_EQ(lsetxattr(Path(relative).c_str(), kGroupXattr, bytes.data(), bytes.size(), 0), 0)
	    << relative << ": " << strerror(errno);
}

void
IndexSandbox::Rename(const std::string& from, const std::string& to) const
{
	fs::create_directories(fs::path(Path(to)).parent_path());
	ASSERT_EQ(rename(Path(from).c_str(), Path(to).c_str()), 0) << from << " -> " << to;
}

void
IndexSandbox::Remove(const std::string& relative) const
{
	fs::remove_all(Path(relative));
}

AttributeIndexConfig
IndexSandbox::Config() const
{
	AttributeIndexConfig config;
	config.root = fHome;
	config.cacheFile = fCacheFile;
	config.attributes = { "META:group" };
	config.threads = 4;
	return config;
}

std::map<std::string, std::string>
IndexSandbox::Answer(const AttributeIndex& index, const std::string& home)
{
	std::vector<AttributeIndexEntry> entries;
	index.Query("META:group", &entries);
	std::map<std::string, std::string> answer;
	for (const AttributeIndexEntry& entry : entries) {
		// The slash is part of the match: with home "/h", "/h/people/Ann" becomes "people/Ann",
		// while "/h2/Ann" keeps its full path and so shows up as a difference from the disk.
		bool inside = entry.path.compare(0, home.size() + 1, home + "/") == 0;
		answer[inside ? entry.path.substr(home.size() + 1) : entry.path] = entry.value;
	}
	return answer;
}

std::map<std::string, std::string>
IndexSandbox::OnDisk() const
{
	std::map<std::string, std::string> found;
	std::error_code error;
	for (fs::recursive_directory_iterator
	         it(fHome, fs::directory_options::skip_permission_denied, error),
	     end;
	     it != end; it.increment(error)) {
		// is_regular_file follows links, so a link to a regular file passes it and needs the
		// second check.
		if (!it->is_regular_file(error) || it->is_symlink(error))
			continue;
		// Linux caps an attribute value at 64 KiB, so any value fits. A file without the attribute
		// gives -1 and is left out; an empty value gives 0 and is kept.
		static thread_local char buffer[65536];
		std::string path = it->path().string();
		ssize_t size = lgetxattr(path.c_str(), kGroupXattr, buffer, sizeof(buffer));
		if (size >= 0)
			found[path.substr(fHome.size() + 1)] = std::string(buffer, size_t(size));
	}
	return found;
}

testing::AssertionResult
IndexSandbox::Agrees(const AttributeIndex& index) const
{
	if (WaitUntil([&] { return Answer(index) == OnDisk(); }))
		return testing::AssertionSuccess();
	std::map<std::string, std::string> answer = Answer(index);
	std::map<std::string, std::string> disk = OnDisk();
	testing::AssertionResult failure = testing::AssertionFailure();
	for (const auto& [path, value] : answer) {
		// count is asked first because disk[path] would insert an empty value for a missing path.
		if (disk.count(path) == 0 || disk[path] != value)
			failure << "\n  index has " << path << " = " << testing::PrintToString(value);
	}
	for (const auto& [path, value] : disk) {
		if (answer.count(path) == 0 || answer[path] != value)
			failure << "\n  disk has " << path << " = " << testing::PrintToString(value);
	}
	return failure;
}
