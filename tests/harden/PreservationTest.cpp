// Saving a contact changes its fields and icons and nothing else: the mode,
// the owner, other programs' attributes byte for byte, the contents, a
// symbolic link it was opened through and a second hard link all stay.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <storage/AttributeTransaction.h>
#include <storage/Node.h>

#include "HardenSupport.h"
#include "kit/storage/StorageTestSupport.h"

using namespace harden;
using namespace storage_test;

namespace {

// Serves as user id and as group id when a file is given away, so both the owner and the group
// checks have a value that is not root's.
constexpr uid_t kNobody = 65534;

// How the file is reached or owned. A layout adds its link or its new owner after mode and
// attributes are set and before the first save.
enum class Layout { kPlain, kSymlink, kHardLink, kOwnedByNobody };

struct PreservationCase {
	const char* what;
	mode_t mode;
	Layout layout;
};

// Other programs' attributes: binary bytes, a typed value and, as root,
// one outside the user namespace.
struct Foreign {
	// The length is given because a plain literal would end at its first zero byte. Three control
	// bytes, the six of " blob " and three more make 12; the 300 letters bring the value to 312
	// bytes.
	std::string blob = std::string("\x00\x01\x02 blob \xff\x00\x00", 12) + std::string(300, 'b');
	// Four different bytes, so a value stored in another byte order would not compare equal.
	int32 number = 0x01020304;
};

// An ASSERT in here leaves this helper only; the calling test goes on. The blob goes in by its raw
// name, the number through BNode, which also records a type. Attributes in the trusted namespace
// can only be set with root's rights, hence the check of the user id.
void
AddForeign(const std::string& path, const Foreign& foreign)
{
	ASSERT_TRUE(SetRawXattr(path, "user.other:blob", foreign.blob));
	BNode node(path.c_str());
	ASSERT_EQ(node.WriteAttr("other:number", B_INT32_TYPE, 0, &foreign.number, 4), 4);
	if (geteuid() == 0) {
		ASSERT_TRUE(SetRawXattr(path, "trusted.other", "kept"));
	}
}

void
ExpectForeign(const std::string& path, const Foreign& foreign, const std::string& what)
{
	EXPECT_EQ(RawXattr(path, "user.other:blob"), foreign.blob) << what;
	BNode node(path.c_str());
	attr_info info;
	// Has to stop on failure, because info is not initialised and its type is compared next.
	ASSERT_EQ(node.GetAttrInfo("other:number", &info), B_OK) << what;
	EXPECT_EQ(info.type, B_INT32_TYPE) << what;
	int32 number = 0;
	EXPECT_EQ(node.ReadAttr("other:number", B_INT32_TYPE, 0, &number, 4), 4) << what;
	EXPECT_EQ(number, foreign.number) << what;
	if (geteuid() == 0) {
		EXPECT_EQ(RawXattr(path, "trusted.other"), std::string("kept")) << what;
	}
}

// Each row prepares one file, saves two different contacts over it and compares it with what stat
// reported before the first save.
TEST(PreservationTest, ASaveKeepsEverythingButTheContact)
{
	const PreservationCase cases[] = {
		{ "mode 0600", 0600, Layout::kPlain },
		{ "mode 0640", 0640, Layout::kPlain },
		{ "mode 0644", 0644, Layout::kPlain },
		{ "through a symbolic link", 0644, Layout::kSymlink },
		{ "with a second hard link", 0640, Layout::kHardLink },
		{ "owned by another user", 0604, Layout::kOwnedByNobody },
	};
	const Foreign foreign;
	for (const auto& row : cases) {
		// Giving a file to another user needs root, so this row is left out for anybody else while
		// the others still run.
		if (row.layout == Layout::kOwnedByNobody && geteuid() != 0)
			continue;
		// A new folder for every row, since the names Person, Link and Second are used again.
		TempFolder folder;
		std::string file = folder.MakeFile("Person", "contents stay");
		// Set explicitly, because the mode given at creation is cut down by the umask.
		ASSERT_EQ(chmod(file.c_str(), row.mode), 0);
		AddForeign(file, foreign);
		std::string opened = file;
		if (row.layout == Layout::kSymlink) {
			opened = folder / "Link";
			// The target is relative and is looked up in the folder that holds the link.
			ASSERT_EQ(symlink("Person", opened.c_str()), 0);
		}
		if (row.layout == Layout::kHardLink) {
			ASSERT_EQ(link(file.c_str(), (folder / "Second").c_str()), 0);
		}
		if (row.layout == Layout::kOwnedByNobody) {
			ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
		}
		// Taken after the last change of mode, owner and links, so a later difference can only
		// come from the saves.
		struct stat before;
		ASSERT_EQ(stat(file.c_str(), &before), 0);

		// The second save meets the fields and icons of the first and must replace them: seed 'a'
		// gives icon values 97 and 98, seed 'b' 98 and 99.
		for (char seed : { 'a', 'b' }) {
			std::string what = std::string(row.what) + ", save " + seed;
			BFile open(opened.c_str(), B_READ_WRITE);
			BBitmap large = Icon(32, uint8(seed));
			BBitmap mini = Icon(16, uint8(seed + 1));
			ASSERT_EQ(PersonFile::SaveAtomically(&open, Texts(seed), &large, &mini), B_OK) << what;
			// The open file follows the save.
			EXPECT_EQ(PersonFile(&open).ReadFields(), Texts(seed)) << what;
			EXPECT_EQ(
			    ReadContact(opened), ExpectedContact(Texts(seed), uint8(seed), uint8(seed + 1)))
			    << what;
			struct stat after;
			ASSERT_EQ(stat(file.c_str(), &after), 0);
			EXPECT_EQ(after.st_mode, before.st_mode) << what;
			EXPECT_EQ(after.st_uid, before.st_uid) << what;
			EXPECT_EQ(after.st_gid, before.st_gid) << what;
			ExpectForeign(file, foreign, what);
			char contents[32] = {};
			// "contents stay" has 13 bytes. The zeroed buffer of 32 leaves room to notice extra
			// ones and ends the string for the next check.
			EXPECT_EQ(open.ReadAt(0, contents, sizeof(contents)), 13) << what;
			EXPECT_STREQ(contents, "contents stay") << what;
		}
		// Hides the function link() from here to the end of the row, so hard links have to be made
		// above this line.
		struct stat link;
		if (row.layout == Layout::kSymlink) {
			// lstat looks at the link itself; stat would follow it and report a regular file even
			// if the link were intact.
			ASSERT_EQ(lstat(opened.c_str(), &link), 0);
			EXPECT_TRUE(S_ISLNK(link.st_mode)) << row.what;
		}
		if (row.layout == Layout::kHardLink) {
			struct stat first;
			ASSERT_EQ(stat(file.c_str(), &first), 0);
			ASSERT_EQ(stat((folder / "Second").c_str(), &link), 0);
			// The same inode under both names means the save wrote into the existing file. Had it
			// put a new file in place of the first name, Second would still hold the old contact.
			EXPECT_EQ(first.st_ino, before.st_ino) << row.what;
			EXPECT_EQ(link.st_ino, before.st_ino) << row.what;
			EXPECT_EQ(link.st_nlink, 2u) << row.what;
			EXPECT_EQ(ReadContact(folder / "Second").texts, Texts('b')) << row.what;
		}
	}
}

// As an unprivileged user: a file of one's own in a folder one may not
// write is saved in place; somebody else's file is refused untouched.
TEST(PreservationTest, AnUnprivilegedSaveNeverTakesOverAFile)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root to prepare files of two owners";
	TempFolder folder;
	std::string own = folder.MakeFile("Own", "mine");
	std::string other = folder.MakeFile("Other", "root's");
	// From here on the file is nobody's, while the folder around it was made by root.
	ASSERT_EQ(chown(own.c_str(), kNobody, kNobody), 0);
	ASSERT_EQ(chmod(own.c_str(), 0640), 0);
	ASSERT_TRUE(SetRawXattr(own, "user.other:blob", "blob"));
	ASSERT_EQ(SaveContact(other, Texts('o'), 1, 2), B_OK);
	// Others may read this file but not write it, which is why it is opened read-only below.
	ASSERT_EQ(chmod(other.c_str(), 0644), 0);

	// The outcome comes back as bits: 1 if the own file could not be saved, 2 if the foreign one
	// was accepted, 3 for both.
	int code = RunAsNobody([&] {
		int failures = 0;
		BFile ownFile(own.c_str(), B_READ_WRITE);
		BBitmap large = Icon(32, 5);
		BBitmap mini = Icon(16, 6);
		if (PersonFile::SaveAtomically(&ownFile, Texts('s', 40), &large, &mini) != B_OK)
			failures |= 1;
		BFile otherFile(other.c_str(), B_READ_ONLY);
		if (PersonFile::SaveAtomically(&otherFile, Texts('x'), &large, &mini) == B_OK)
			failures |= 2;
		return failures;
	});
	EXPECT_EQ(code, 0);
	struct stat st;
	ASSERT_EQ(stat(own.c_str(), &st), 0);
	EXPECT_EQ(st.st_uid, kNobody);
	// The mask drops the file type bits, leaving the permissions to compare with 0640.
	EXPECT_EQ(st.st_mode & 07777, 0640u);
	EXPECT_EQ(RawXattr(own, "user.other:blob"), std::string("blob"));
	EXPECT_EQ(ReadContact(own), ExpectedContact(Texts('s', 40), 5, 6));
	EXPECT_EQ(ReadContact(other), ExpectedContact(Texts('o'), 1, 2));
}

// The rows share one file and depend on their order: the second adds a link, the third removes it
// again.
TEST(PreservationTest, TheChosenWayDependsOnTheLinks)
{
	TempFolder folder;
	std::string file = folder.MakeFile("Person");
	std::string second = folder / "Second";
	struct {
		const char* what;
		std::function<void()> prepare;
		AttributeTransaction::Method method;
	} cases[] = {
		{ "one link", [] {}, AttributeTransaction::Method::kReplaced },
		{ "two links", [&] { ASSERT_EQ(link(file.c_str(), second.c_str()), 0); },
		    AttributeTransaction::Method::kInPlace },
		{ "one link again", [&] { ASSERT_EQ(unlink(second.c_str()), 0); },
		    AttributeTransaction::Method::kReplaced },
	};
	for (const auto& row : cases) {
		row.prepare();
		// A new transaction for each row, so the reported method cannot be left over from the row
		// before.
		AttributeTransaction transaction;
		// The terminating zero belongs to the stored value: "one link" becomes 9 bytes, and the
		// raw comparison below expects the same 9.
		transaction.Set("META:name", B_STRING_TYPE, std::string(row.what) + '\0');
		ASSERT_EQ(transaction.Commit(file), B_OK) << row.what;
		EXPECT_EQ(transaction.LastMethod(), row.method) << row.what;
		EXPECT_EQ(RawXattr(file, "user.META:name"), std::string(row.what) + '\0') << row.what;
	}
}

} // namespace
