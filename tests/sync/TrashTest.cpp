// Files go to the freedesktop trash as file managers expect: the file in
// files/ with its attributes, an info file with its escaped old path and
// the time, a second file of the same name beside the first, and a file on
// another filesystem to the trash in that filesystem's top folder.
#include "sync/Trash.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "common/ScopedVariable.h"
#include "common/ScratchFolder.h"

namespace {

std::string
Slurp(const std::string& path)
{
	std::ifstream file(path);
	std::stringstream bytes;
	bytes << file.rdbuf();
	return bytes.str();
}

TEST(TrashTest, FilesGoToTheHomeTrashWithTheirInfo)
{
	ScratchFolder folder;
	ScopedVariable data("XDG_DATA_HOME", (folder / "data").c_str());
	std::string first = folder.MakeFile("people/Ann (Lee) 100%", "");
	ASSERT_EQ(setxattr(first.c_str(), "user.META:name", "Ann", 4, 0), 0);
	std::string trashed;
	ASSERT_EQ(Trash::Move(first, &trashed), B_OK);
	EXPECT_EQ(trashed, folder / "data/Trash/files/Ann (Lee) 100%");
	EXPECT_NE(access(first.c_str(), F_OK), 0);
	char name[8] = {};
	EXPECT_EQ(getxattr(trashed.c_str(), "user.META:name", name, sizeof(name)), 4);
	std::string info = Slurp(folder / "data/Trash/info/Ann (Lee) 100%.trashinfo");
	EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
	EXPECT_NE(info.find("/people/Ann%20%28Lee%29%20100%25\n"), std::string::npos) << info;
	EXPECT_NE(info.find("\nDeletionDate=20"), std::string::npos) << info;

	std::string second = folder.MakeFile("people/Ann (Lee) 100%", "");
	ASSERT_EQ(Trash::Move(second, &trashed), B_OK);
	EXPECT_EQ(trashed, folder / "data/Trash/files/Ann (Lee) 100%.2");
	EXPECT_EQ(access((folder / "data/Trash/info/Ann (Lee) 100%.2.trashinfo").c_str(), F_OK), 0);
}

TEST(TrashTest, AFileOnAnotherFilesystemGoesToThatFilesystemsTrash)
{
	ScratchFolder folder;
	ScopedVariable data("XDG_DATA_HOME", (folder / "data").c_str());
	std::string top = folder.MakeFolder("mounted");
	if (mount("zem-trash-test", top.c_str(), "tmpfs", 0, "size=1m") != 0)
		GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
	std::string file = top + "/people/Bo";
	ASSERT_EQ(system(("mkdir -p '" + top + "/people' && touch '" + file + "'").c_str()), 0);
	std::string trashed;
	status_t status = Trash::Move(file, &trashed);
	std::string expected = top + "/.Trash-" + std::to_string(getuid()) + "/files/Bo";
	bool there = access(expected.c_str(), F_OK) == 0;
	umount2(top.c_str(), MNT_DETACH);
	ASSERT_EQ(status, B_OK);
	EXPECT_EQ(trashed, expected);
	EXPECT_TRUE(there);
}

} // namespace
