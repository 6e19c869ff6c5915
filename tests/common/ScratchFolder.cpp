/*
 * Creates a uniquely named folder with mkdtemp and deletes the whole tree on destruction; files
 * and folders made in between are addressed by paths below it, and filesystem errors are dropped,
 * not reported.
 */
#include "ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

ScratchFolder::ScratchFolder(const std::string& prefix, const std::string& base)
    : fOwner(getpid())
{
	std::string parent = base.empty() ? std::filesystem::temp_directory_path().string() : base;
	std::string pattern = parent + "/" + prefix + "-XXXXXX";
	// mkdtemp replaces the X's in place, so it needs the writable buffer of pattern, which then
	// holds the real path.
	if (mkdtemp(pattern.data()) != nullptr)
		fPath = pattern;
}

ScratchFolder::~ScratchFolder()
{
	if (fPath.empty() || getpid() != fOwner)
		return;
	std::error_code error;
	// A test may have taken the rights away to provoke a failure.
	std::filesystem::permissions(
	    fPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
	std::filesystem::remove_all(fPath, error);
}

std::string
ScratchFolder::MakeFile(const std::string& name, const std::string& contents) const
{
	std::string path = *this / name;
	std::error_code error;
	std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
	// The temporary stream closes at the end of this statement, so contents are written out before
	// the path is returned.
	std::ofstream(path, std::ios::binary) << contents;
	return path;
}

std::string
ScratchFolder::MakeFolder(const std::string& name) const
{
	std::string path = *this / name;
	std::error_code error;
	std::filesystem::create_directories(path, error);
	return path;
}
