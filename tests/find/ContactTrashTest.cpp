/*
 * Checks moving contact files to a trash folder made of files and info. Move takes a path, puts
 * the file under files, writes a matching .trashinfo entry, and returns the new path or an error
 * text. The tests also follow the extended attributes and the companion record to the new place,
 * and make sure a failed move leaves no entry.
 */
#include "find/ContactTrash.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <storage/AttributeIO.h>
#include <storage/AttributeSidecar.h>

#include "common/ScopedVariable.h"
#include "common/ScratchFolder.h"

namespace {

std::string
Contents(const std::string& path)
{
	std::ifstream in(path);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// Looks at the name itself without following links, so a link to nothing would count as existing.
bool
Exists(const std::string& path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0;
}

TEST(ContactTrashTest, InfoTextEscapesThePath)
{
	// The deletion date is written in local time, so the zone is fixed to get a known text.
	ScopedVariable zone("TZ", "UTC");
	tzset();
	// 1970 had 365 days, so the time given is the first second of 1971. In the path the two UTF-8
	// bytes of é, the blank and the percent sign are escaped, while the slashes stay.
	EXPECT_EQ(ContactTrash::InfoText("/home/u/people/José Doe%1", 86400 * 365),
	    "[Trash Info]\nPath=/home/u/people/Jos%C3%A9%20Doe%251\n"
	    "DeletionDate=1971-01-01T00:00:00\n");
	tzset();
}

TEST(ContactTrashTest, MovesTheFileAndWritesItsEntry)
{
	ScratchFolder folder;
	std::string path = folder.MakeFile("people/Jane Doe");
	ASSERT_EQ(setxattr(path.c_str(), "user.META:name", "Jane", 5, 0), 0);
	ContactTrash trash(folder / "Trash");
	std::string trashed;
	std::string error;
	ASSERT_EQ(trash.Move(path, &trashed, &error), B_OK) << error;
	EXPECT_EQ(trashed, folder / "Trash/files/Jane Doe");
	EXPECT_FALSE(Exists(path));
	char value[8] = {};
	// Five bytes are "Jane" and its NUL: the attribute has to survive the move.
	EXPECT_EQ(getxattr(trashed.c_str(), "user.META:name", value, sizeof(value)), 5);
	std::string info = Contents(folder / "Trash/info/Jane Doe.trashinfo");
	// Searching backwards from position 0 can match only at the start. The date after the prefix
	// is the current time and is not compared.
	EXPECT_EQ(
	    info.rfind("[Trash Info]\nPath=" + folder.Path() + "/people/Jane%20Doe\nDeletionDate=", 0),
	    0u)
	    << info;
	EXPECT_EQ(info.back(), '\n');
}

TEST(ContactTrashTest, ASecondFileOfTheSameNameGetsANumber)
{
	ScratchFolder folder;
	ContactTrash trash(folder / "Trash");
	std::string trashed;
	std::string error;
	ASSERT_EQ(trash.Move(folder.MakeFile("a/Kim.person"), &trashed, &error), B_OK) << error;
	ASSERT_EQ(trash.Move(folder.MakeFile("b/Kim.person"), &trashed, &error), B_OK) << error;
	// The number goes before the extension, and the info entry takes the same new name, while its
	// Path line still gives the original b/Kim.person.
	EXPECT_EQ(trashed, folder / "Trash/files/Kim.2.person");
	EXPECT_TRUE(Exists(folder / "Trash/info/Kim.2.person.trashinfo"));
	EXPECT_NE(Contents(folder / "Trash/info/Kim.2.person.trashinfo").find("/b/Kim.person"),
	    std::string::npos);
}

TEST(ContactTrashTest, TheCompanionRecordGoesAlong)
{
	ScratchFolder folder;
	std::string path = folder.MakeFile("people/Ann");
	const std::string token = "00112233aabbccdd";
	ASSERT_EQ(
	    setxattr(path.c_str(), AttributeIO::kSidecarLinkXattr, token.data(), token.size(), 0), 0);
	AttributeSidecar sidecar;
	sidecar.EditRecord(token)["BEOS:L:STD_ICON"]
	    = SidecarValue { 0x49434f4e, std::string(1024, 'i') };
	ASSERT_EQ(sidecar.Store(AttributeSidecar::PathFor(path), 0644), B_OK);
	ContactTrash trash(folder / "Trash");
	std::string trashed;
	std::string error;
	ASSERT_EQ(trash.Move(path, &trashed, &error), B_OK) << error;
	AttributeSidecar moved;
	// The record is looked for in the companion that belongs to the trashed path, under the token
	// the file carried before.
	ASSERT_EQ(moved.Load(AttributeSidecar::PathFor(trashed)), B_OK);
	EXPECT_TRUE(moved.HasRecord(token));
}

TEST(ContactTrashTest, AFileThatIsGoneLeavesNoEntry)
{
	ScratchFolder folder;
	ContactTrash trash(folder / "Trash");
	std::string trashed;
	std::string error;
	// The info entry is checked as well, since an entry without a file would offer something that
	// can't be restored.
	EXPECT_NE(trash.Move(folder / "nobody", &trashed, &error), B_OK);
	EXPECT_NE(error.find("nobody"), std::string::npos) << error;
	EXPECT_FALSE(Exists(folder / "Trash/info/nobody.trashinfo"));
}

} // namespace
