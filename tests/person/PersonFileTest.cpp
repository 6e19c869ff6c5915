// The Person file: reading fields leniently, saving fourteen fields and two
// icons in their exact on-disk form, stopping at the first failed write,
// and the file name a person proposes.
#include "person/PersonFile.h"

#include <cstring>
#include <gtest/gtest.h>

#include <interface/Bitmap.h>
#include <storage/File.h>
#include <storage/Node.h>
#include <storage/NodeInfo.h>
#include <storage/StorageIO.h>

#include "kit/storage/StorageTestSupport.h"

using namespace storage_test;

namespace {

// Builds a square 8-bit bitmap with every byte set to fill. BRect includes its right and bottom
// edges, so a side of 32 needs a rectangle from 0 to 31. At one byte per pixel that makes 1024
// bytes, and a side of 16 makes 256, the lengths the tests expect on disk.
BBitmap
Icon(int32 side, uint8 fill)
{
	BBitmap icon(BRect(0, 0, side - 1, side - 1), B_CMAP8);
	std::memset(icon.Bits(), fill, size_t(icon.BitsLength()));
	return icon;
}

// Gives each field a different text, so that a value stored under the wrong attribute shows up.
// Two fields are special cases: an empty text and a text with a comma in it.
PersonFieldTexts
SampleTexts()
{
	PersonFieldTexts texts;
	for (int32 index = 0; index < kPersonFieldCount; index++)
		texts[index] = std::string("value ") + std::to_string(index);
	texts[kFieldCompany] = "";
	texts[kFieldGroup] = "Friends,Work";
	return texts;
}

// The members depend on their order: the folder must exist before a file is made in it, and the
// file before the node opens it. They are destroyed in reverse, so the node goes before the
// folder.
class PersonFileTest : public ::testing::Test {
protected:
	TempFolder fFolder;
	std::string fPath = fFolder.MakeFile("Person", "contents stay");
	BNode fNode { fPath.c_str() };
	// The two icons have different fill bytes, so swapping large and mini would be noticed as well
	// as a wrong size.
	BBitmap fLarge = Icon(32, 0x11);
	BBitmap fMini = Icon(16, 0x22);
};

TEST(PersonFieldsTest, TableOrderAndLookup)
{
	EXPECT_STREQ(PersonAttributeName(kFieldName), "META:name");
	EXPECT_STREQ(PersonAttributeName(kFieldNickname), "META:nickname");
	EXPECT_STREQ(PersonAttributeName(kFieldHomePhone), "META:hphone");
	EXPECT_STREQ(PersonAttributeName(kFieldGroup), "META:group");
	// Indices just outside the table at both ends give a null name instead of reading past the
	// array.
	EXPECT_EQ(PersonAttributeName(-1), nullptr);
	EXPECT_EQ(PersonAttributeName(kPersonFieldCount), nullptr);
	// Looks up every name in the table and expects its own index back, which also rules out
	// duplicate names.
	for (int32 index = 0; index < kPersonFieldCount; index++)
		EXPECT_EQ(PersonFieldIndex(kPersonAttributes[index]), index) << index;
	// The lookup is exact: a capital letter or a trailing space makes it another attribute, and
	// null counts as not found.
	EXPECT_EQ(PersonFieldIndex("META:Name"), -1);
	EXPECT_EQ(PersonFieldIndex("META:name "), -1);
	EXPECT_EQ(PersonFieldIndex(nullptr), -1);
}

TEST_F(PersonFileTest, ReadingFollowsTheLenientRules)
{
	const struct {
		const char* what;
		// No stored value means the attribute is absent, which is different from a stored value of
		// size 0. Values with NUL bytes are built with an explicit length, since a string made
		// from a plain literal would end at the first NUL.
		std::optional<std::string> stored;
		// With a type the value is written through the node, so that the type is recorded. Without
		// one the raw bytes are set directly on the file.
		std::optional<type_code> type;
		const char* text;
	} cases[] = {
		{ "missing", std::nullopt, std::nullopt, "" },
		{ "text with NUL", std::string("abc\0", 4), std::nullopt, "abc" },
		{ "text without NUL", "abc", std::nullopt, "abc" },
		{ "size 0", "", std::nullopt, "" },
		{ "only a NUL", std::string("\0", 1), std::nullopt, "" },
		{ "stops at the first NUL", std::string("ab\0cd", 5), std::nullopt, "ab" },
		{ "another type", std::string("AB\0\0", 4), B_INT32_TYPE, "AB" },
		{ "another type, no NUL", "WXYZ", B_INT32_TYPE, "WXYZ" },
		{ "UTF-8", "Zo\xc3\xab", std::nullopt, "Zo\xc3\xab" },
	};
	for (const auto& row : cases) {
		// Each row starts without the attribute. Otherwise a row that stores nothing would read
		// the value left by the row before it.
		fNode.RemoveAttr("META:city");
		if (row.stored && row.type)
			fNode.WriteAttr("META:city", *row.type, 0, row.stored->data(), row.stored->size());
		else if (row.stored)
			SetRawXattr(fPath, "user.META:city", *row.stored);
		// The old text shows that the read really replaces it, even when the result is empty and
		// the status is still B_OK.
		std::string text = "stale";
		EXPECT_EQ(PersonFile(&fNode).ReadField(kFieldCity, &text), B_OK) << row.what;
		EXPECT_EQ(text, row.text) << row.what;
	}
}

TEST_F(PersonFileTest, ANewPersonAndBadIndicesReadEmpty)
{
	// A null node stands for a person that has no file yet. Reading it gives fourteen empty texts,
	// while writing to it is an error.
	PersonFile none(nullptr);
	PersonFieldTexts texts = none.ReadFields();
	for (const std::string& text : texts)
		EXPECT_EQ(text, "");
	std::string text = "stale";
	// With fourteen fields the last valid index is 13, so 14 is the first bad one. The output text
	// is cleared even though the call fails.
	EXPECT_EQ(PersonFile(&fNode).ReadField(14, &text), B_BAD_INDEX);
	EXPECT_EQ(text, "");
	EXPECT_EQ(none.WriteField(0, "x"), B_NO_INIT);
}

TEST_F(PersonFileTest, AFailedReadIsReportedAsEmptyText)
{
	SetRawXattr(fPath, "user.META:name", std::string("Ann\0", 4));
	// The attribute is stored before the fault is set up, so the empty text can only come from the
	// failed read and not from a missing value. Unlike a missing attribute, this failure is
	// reported in the status.
	StorageFault fault(kCallGetXattr, 1, EIO, -1);
	std::string text = "stale";
	EXPECT_EQ(PersonFile(&fNode).ReadField(kFieldName, &text), B_IO_ERROR);
	EXPECT_EQ(text, "");
}

TEST_F(PersonFileTest, SaveWritesEveryFieldAndBothIconsExactly)
{
	// These two attributes are not among the fields of a person, although one has the same prefix.
	// A save must leave both as they are.
	SetRawXattr(fPath, "user.other.program", "keep me");
	SetRawXattr(fPath, "user.META:custom", "mine");
	// A field another program stored as a number becomes a string.
	fNode.WriteAttr("META:zip", B_INT32_TYPE, 0, "\1\0\0\0", 4);

	PersonFieldTexts texts = SampleTexts();
	ASSERT_EQ(PersonFile(&fNode).Save(texts, &fLarge, &fMini), B_OK);

	for (int32 index = 0; index < kPersonFieldCount; index++) {
		std::string xattr = std::string("user.") + kPersonAttributes[index];
		// Each text is stored with one closing NUL, so "value 0" takes 8 bytes. The type is
		// checked through the node as well, because the raw bytes don't show it.
		EXPECT_EQ(RawXattr(fPath, xattr), texts[index] + '\0') << xattr;
		attr_info info;
		ASSERT_EQ(fNode.GetAttrInfo(kPersonAttributes[index], &info), B_OK);
		EXPECT_EQ(info.type, B_STRING_TYPE) << xattr;
	}
	// An empty field is still written, as a single NUL byte, and is not removed.
	EXPECT_EQ(RawXattr(fPath, "user.META:company"), std::string(1, '\0'));
	EXPECT_EQ(RawXattr(fPath, "user.BEOS:L:STD_ICON"), std::string(1024, '\x11'));
	EXPECT_EQ(RawXattr(fPath, "user.BEOS:M:STD_ICON"), std::string(256, '\x22'));
	EXPECT_EQ(RawXattr(fPath, "user.other.program"), "keep me");
	EXPECT_EQ(RawXattr(fPath, "user.META:custom"), "mine");
	// Only attributes of their implied types remain: no type table.
	EXPECT_FALSE(RawXattr(fPath, "user.zem.types").has_value());
	// Saving touches attributes only. The 13 bytes are the length of "contents stay", and the
	// larger buffer would reveal anything appended. It starts zeroed, so the text read into it is
	// terminated.
	BFile contents(fPath.c_str(), B_READ_ONLY);
	char buffer[32] = {};
	EXPECT_EQ(contents.Read(buffer, sizeof(buffer)), 13);
	EXPECT_STREQ(buffer, "contents stay");

	// Reading drops the closing NUL again, so what was saved comes back equal, the empty field
	// included.
	EXPECT_EQ(PersonFile(&fNode).ReadFields(), texts);
}

TEST_F(PersonFileTest, AbcIsStoredAsFourBytesOfTypeCstr)
{
	ASSERT_EQ(PersonFile(&fNode).WriteField(kFieldName, "abc"), B_OK);
	EXPECT_EQ(RawXattr(fPath, "user.META:name"), std::string("abc\0", 4));
	attr_info info;
	ASSERT_EQ(fNode.GetAttrInfo("META:name", &info), B_OK);
	// The number is the four ASCII letters CSTR, written out so that the test pins the value on
	// disk and not just the constant. The size of 4 counts the NUL.
	EXPECT_EQ(info.type, 0x43535452u);
	EXPECT_EQ(info.size, 4);
}

TEST_F(PersonFileTest, SaveStopsAtTheFirstFailedWrite)
{
	// ENOSPC on a volume with room sends the value beside the file instead
	// (tests/kit/storage); a quota stops the save.
	const int errors[] = { EDQUOT, EACCES, EIO };
	for (int error : errors) {
		// Counts attribute writes from 1: writes 1 to 14 are the fields in table order, 15 is the
		// large icon and 16 the mini icon. Each of them gets its turn to fail.
		for (int32 failAt = 1; failAt <= kPersonFieldCount + 2; failAt++) {
			PersonFieldTexts old;
			// Every round starts from a complete old person, saved without a fault, so anything
			// new found afterwards was written by the failing save.
			old.fill("old");
			ASSERT_EQ(PersonFile(&fNode).Save(old, &fLarge, &fMini), B_OK);
			BBitmap newLarge = Icon(32, 0x33);
			BBitmap newMini = Icon(16, 0x44);
			status_t status;
			{
				// The fault lives only in this inner block. The checks below it, and the save that
				// starts the next round, must run without it.
				StorageFault fault(kCallSetXattr, failAt, error);
				status = PersonFile(&fNode).Save(SampleTexts(), &newLarge, &newMini);
			}
			std::string what = std::string(strerror(error)) + " at write " + std::to_string(failAt);
			EXPECT_LT(status, 0) << what;
			PersonFieldTexts now = PersonFile(&fNode).ReadFields();
			// Field index is written by call index + 1. With failAt 3, fields 0 and 1 are new and
			// fields 2 to 13 still say "old".
			for (int32 index = 0; index < kPersonFieldCount; index++) {
				// Fields before the failure are new, the rest untouched.
				EXPECT_EQ(now[index], index + 1 < failAt ? SampleTexts()[index] : "old")
				    << what << ", field " << index;
			}
			// The large icon is write 15, so it is new only when write 16 is the one that fails.
			bool largeWritten = failAt > kPersonFieldCount + 1;
			EXPECT_EQ(RawXattr(fPath, "user.BEOS:L:STD_ICON"),
			    std::string(1024, largeWritten ? '\x33' : '\x11'))
			    << what;
			// The mini icon is the last write of all, so it keeps its old bytes in every round.
			EXPECT_EQ(RawXattr(fPath, "user.BEOS:M:STD_ICON"), std::string(256, '\x22')) << what;
		}
	}
}

TEST_F(PersonFileTest, MissingIconsAreRefusedAndKeepTheStoredOnes)
{
	ASSERT_EQ(PersonFile(&fNode).WriteIcons(&fLarge, &fMini), B_OK);
	EXPECT_EQ(PersonFile(&fNode).WriteIcons(nullptr, &fMini), B_BAD_VALUE);
	EXPECT_EQ(PersonFile(&fNode).WriteIcons(&fLarge, nullptr), B_BAD_VALUE);
	EXPECT_EQ(RawXattr(fPath, "user.BEOS:L:STD_ICON"), std::string(1024, '\x11'));
	EXPECT_EQ(RawXattr(fPath, "user.BEOS:M:STD_ICON"), std::string(256, '\x22'));
	// A bitmap that exists but has the wrong size for its place is refused like a missing one:
	// here 16 pixels where the large icon needs 32.
	BBitmap wrong = Icon(16, 0);
	EXPECT_EQ(PersonFile(&fNode).WriteIcons(&wrong, &fMini), B_BAD_VALUE);
}

TEST_F(PersonFileTest, SavingAFileThatWasDeletedFails)
{
	// The name is removed while the node is still open on the file. The save must then report an
	// error, or the person would seem stored in a file that can no longer be found by its path.
	ASSERT_EQ(unlink(fPath.c_str()), 0);
	EXPECT_EQ(PersonFile(&fNode).Save(SampleTexts(), &fLarge, &fMini), B_ENTRY_NOT_FOUND);
}

TEST_F(PersonFileTest, FileTypeIsThePersonType)
{
	ASSERT_EQ(PersonFile(&fNode).SetFileType(), B_OK);
	char type[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(BNodeInfo(&fNode).GetType(type), B_OK);
	EXPECT_STREQ(type, "application/x-person");
	// The file type is stored without a closing NUL, unlike the person's fields.
	EXPECT_EQ(RawXattr(fPath, "user.mime_type"), "application/x-person");
}

TEST(PersonFileNameTest, DefaultFileNames)
{
	const std::string e = "\xc3\xa9"; // two bytes
	const std::string euro = "\xe2\x82\xac"; // three bytes
	// Two code points of four bytes each that are shown as one flag. Cutting between them would be
	// valid UTF-8 but would leave half a flag.
	const std::string flag = "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa"; // one cluster of eight
	const struct {
		const char* what;
		// The name is limited to 255 bytes, not characters, and each slash becomes a dash because
		// a slash can't be part of a file name. The replacement keeps the length, so 300 bytes
		// with a leading slash become a dash and 254 letters.
		std::string name;
		// A character that doesn't fit is dropped whole. 254 letters and a two-byte character make
		// 256 bytes, so 254 remain, while 253 letters and the same character make exactly 255 and
		// stay. With the accent case, the plain e would fit as byte 255, but it belongs to the
		// accent after it and goes too.
		std::string expected;
	} cases[] = {
		{ "empty", "", "" },
		{ "plain", "Alice Smith", "Alice Smith" },
		{ "slash", "Smith/Jones", "Smith-Jones" },
		{ "only slashes", "//", "--" },
		{ "exactly 255", std::string(255, 'a'), std::string(255, 'a') },
		{ "300 bytes", std::string(300, 'a'), std::string(255, 'a') },
		{ "character across the cut", std::string(254, 'a') + e + "bc", std::string(254, 'a') },
		{ "character ending at the cut", std::string(253, 'a') + e + "bc",
		    std::string(253, 'a') + e },
		{ "three-byte character across", std::string(253, 'a') + euro, std::string(253, 'a') },
		{ "three-byte character at the start of the cut", std::string(252, 'a') + euro + "z",
		    std::string(252, 'a') + euro },
		{ "slash after the cut is gone", std::string(255, 'a') + "/", std::string(255, 'a') },
		{ "slash before the cut", "/" + std::string(299, 'a'), "-" + std::string(254, 'a') },
		{ "flag across the cut", std::string(250, 'a') + flag + "z", std::string(250, 'a') },
		{ "accent right after the cut", std::string(254, 'a') + "e\xcc\x81",
		    std::string(254, 'a') },
	};
	for (const auto& row : cases)
		EXPECT_EQ(PersonFile::DefaultFileName(row.name), row.expected) << row.what;
}

// The all-or-nothing save: the stored form is the same as Save's, the open
// file follows it, and what it must not save over is refused untouched.
TEST_F(PersonFileTest, AnAtomicSaveStoresTheSameBytesAndTheFileFollows)
{
	BFile file(fPath.c_str(), B_READ_WRITE);
	PersonFieldTexts texts = SampleTexts();
	// Eight bytes with a NUL in the middle. Only the part before the NUL is stored, so the
	// attribute holds "cut" and its closing NUL, 4 bytes.
	texts[kFieldNickname] = std::string("cut\0here", 8);
	ASSERT_EQ(PersonFile::SaveAtomically(&file, texts, &fLarge, &fMini), B_OK);
	EXPECT_EQ(RawXattr(fPath, "user.META:name"), std::string("value 0\0", 8));
	EXPECT_EQ(RawXattr(fPath, "user.META:nickname"), std::string("cut\0", 4));
	EXPECT_EQ(RawXattr(fPath, "user.META:company"), std::string("\0", 1));
	EXPECT_EQ(RawXattr(fPath, "user.BEOS:L:STD_ICON"), std::string(1024, '\x11'));
	EXPECT_EQ(RawXattr(fPath, "user.BEOS:M:STD_ICON"), std::string(256, '\x22'));
	EXPECT_FALSE(RawXattr(fPath, "user.zem.sidecar").has_value());
	struct stat own;
	struct stat named;
	ASSERT_EQ(file.GetStat(&own), B_OK);
	ASSERT_EQ(stat(fPath.c_str(), &named), 0);
	// The open file and the path must lead to the same inode. If the save left them apart, later
	// writes through this object would miss the file that others see under that name.
	EXPECT_EQ(own.st_ino, named.st_ino);
	EXPECT_TRUE(file.IsWritable());
}

TEST_F(PersonFileTest, AnAtomicSaveRefusesWhatItMustNotSaveOver)
{
	ASSERT_EQ(PersonFile(&fNode).Save(SampleTexts(), &fLarge, &fMini), B_OK);
	BFile file(fPath.c_str(), B_READ_WRITE);
	PersonFieldTexts other;
	other.fill("other");
	BBitmap wrong = Icon(16, 0);
	// A missing icon, an icon of the wrong size and a missing file are all refused as bad
	// arguments.
	EXPECT_EQ(PersonFile::SaveAtomically(&file, other, nullptr, &fMini), B_BAD_VALUE);
	EXPECT_EQ(PersonFile::SaveAtomically(&file, other, &wrong, &fMini), B_BAD_VALUE);
	EXPECT_EQ(PersonFile::SaveAtomically(nullptr, other, &fLarge, &fMini), B_BAD_VALUE);
	// Replaced by another program meanwhile: its file is not ours to overwrite.
	std::string replacement = fFolder.MakeFile("Replacement");
	// The rename puts a different inode under the path, while the open file still refers to the
	// earlier one. The name alone would not reveal this.
	ASSERT_EQ(rename(replacement.c_str(), fPath.c_str()), 0);
	EXPECT_EQ(PersonFile::SaveAtomically(&file, other, &fLarge, &fMini), B_ENTRY_NOT_FOUND);
	// The replacement never had a name attribute, so finding none shows that the refused save
	// wrote nothing into it.
	EXPECT_FALSE(RawXattr(fPath, "user.META:name").has_value());
	// A file object that was never opened is told apart from a null pointer by its own error.
	BFile unset;
	EXPECT_EQ(PersonFile::SaveAtomically(&unset, other, &fLarge, &fMini), B_NO_INIT);
}

} // namespace
