/*
 * Checks how lost contact data is detected on real files in a scratch folder. The helpers write
 * extended attributes: SetField stores one person field, and SetToken stores the link that says a
 * file has a companion holding more. The tests combine the two, with or without a stored
 * AttributeSidecar, and compare the verdict for a single file or a whole folder.
 */
#include "find/ContactHealth.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <storage/AttributeIO.h>
#include <storage/AttributeSidecar.h>

#include "common/ScratchFolder.h"

namespace {

void
SetField(const std::string& path, const char* attribute, const std::string& text)
{
	std::string name = std::string("user.") + attribute;
	// The stored value ends in a NUL byte, so "x" takes two bytes on disk.
	std::string value = text + '\0';
	ASSERT_EQ(setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0) << path;
}

void
SetToken(const std::string& path, const std::string& token)
{
	ASSERT_EQ(
	    setxattr(path.c_str(), AttributeIO::kSidecarLinkXattr, token.data(), token.size(), 0), 0);
}

TEST(ContactHealthTest, AWholePersonLostNothing)
{
	ScratchFolder folder;
	std::string path = folder.MakeFile("whole");
	for (int32 field = 0; field < kPersonFieldCount; field++)
		SetField(path, kPersonAttributes[field], "x");
	ContactCheck check = ContactHealth::Examine(path);
	EXPECT_EQ(check.loss, ContactLoss::kNone);
	EXPECT_TRUE(check.lostFields.empty());
}

TEST(ContactHealthTest, APlainCopyHasNoFields)
{
	ScratchFolder folder;
	EXPECT_EQ(ContactHealth::Examine(folder.MakeFile("copy")).loss, ContactLoss::kNoFields);
}

TEST(ContactHealthTest, AMissingCompanionNamesTheFieldsThatStayedBehind)
{
	ScratchFolder folder;
	std::string path = folder.MakeFile("alone");
	for (int32 field = 0; field < kPersonFieldCount; field++) {
		// Address and URL are left out, so exactly these two must be reported, in field order.
		if (field != kFieldAddress && field != kFieldUrl)
			SetField(path, kPersonAttributes[field], "x");
	}
	// The token promises a companion that is never stored, which turns the absent fields into a
	// loss.
	SetToken(path, "0123456789abcdef");
	ContactCheck check = ContactHealth::Examine(path);
	EXPECT_EQ(check.loss, ContactLoss::kMissingCompanion);
	EXPECT_EQ(check.lostFields, (std::vector<int32> { kFieldAddress, kFieldUrl }));
}

TEST(ContactHealthTest, ACompanionThatIsThereHoldsTheRest)
{
	ScratchFolder folder;
	std::string path = folder.MakeFile("paired");
	for (int32 field = 0; field < kPersonFieldCount; field++) {
		if (field != kFieldAddress)
			SetField(path, kPersonAttributes[field], "x");
	}
	SetToken(path, "0123456789abcdef");
	AttributeSidecar sidecar;
	// The record is keyed by the file's own token and holds the one field the file lacks, so
	// nothing counts as lost.
	sidecar.EditRecord("0123456789abcdef")["META:address"] = SidecarValue { 0x43535452, "Main St" };
	ASSERT_EQ(sidecar.Store(AttributeSidecar::PathFor(path), 0644), B_OK);
	EXPECT_EQ(ContactHealth::Examine(path).loss, ContactLoss::kNone);
}

TEST(ContactHealthTest, AFolderListsOnlyEmptyFilesThatLostTheirFields)
{
	ScratchFolder folder;
	folder.MakeFile("bare copy");
	folder.MakeFile("notes.txt", "some text");
	folder.MakeFile(".hidden");
	std::string whole = folder.MakeFile("whole");
	// A name alone is enough to keep this file off the list, as it has no token.
	SetField(whole, "META:name", "Whole");
	std::string alone = folder.MakeFile("copied alone");
	SetField(alone, "META:name", "Alone");
	SetToken(alone, "0123456789abcdef");
	folder.MakeFolder("sub");
	std::vector<Contact> lost = ContactHealth::ExamineFolder(folder.Path());
	// Sorting by path makes the checks independent of the order in which the folder was read.
	std::sort(lost.begin(), lost.end(),
	    [](const Contact& a, const Contact& b) { return a.path < b.path; });
	ASSERT_EQ(lost.size(), 2u);
	EXPECT_EQ(lost[0].path, folder / "bare copy");
	EXPECT_EQ(lost[0].loss, ContactLoss::kNoFields);
	EXPECT_EQ(lost[1].path, alone);
	EXPECT_EQ(lost[1].loss, ContactLoss::kMissingCompanion);
	EXPECT_TRUE(ContactHealth::ExamineFolder(folder / "missing").empty());
}

} // namespace
