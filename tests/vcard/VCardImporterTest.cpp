// Importing into a real folder: new Person files whole with type and
// icons, "Name 2" for a name another contact holds, UID matches updating
// in place, a second import changing nothing, broken cards skipped, kept
// properties past 64 KiB, and batches.
#include "vcard/VCardImporter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <storage/AttributeStore.h>

#include "kit/storage/StorageTestSupport.h"
#include "vcard/ContactFile.h"
#include "vcard/VCardExporter.h"

using namespace storage_test;

namespace {

// Runs card text through VCardImporter into a temporary folder and checks both the reported
// outcomes and the attributes of the files. Run makes a new importer each time and scans the
// folder first, so a second Run in a test knows the earlier contacts only from what is on disk.
// Read decodes a file into a whole record, while Raw gives the stored bytes of one attribute.
typedef ImportOutcome::Kind Kind;

// The body must bring its own line ends. The wrapping adds three lines, so a body of one line
// makes a card of four, which matters where a test checks line numbers.
std::string
Card(const std::string& body)
{
	return "BEGIN:VCARD\r\nVERSION:4.0\r\n" + body + "END:VCARD\r\n";
}

class VCardImporterTest : public ::testing::Test {
protected:
	std::vector<ImportOutcome> Run(const std::string& bytes, size_t batch = 500)
	{
		VCardImporter importer(fPeople, fLarge, fMini);
		importer.SetBatchSize(batch);
		// EXPECT and not ASSERT, because the ASSERT macros return without a value and do not
		// compile in a function that returns one.
		EXPECT_EQ(importer.Scan(), B_OK);
		std::vector<ImportOutcome> outcomes;
		importer.Import(bytes, [&](const ImportOutcome& outcome) { outcomes.push_back(outcome); });
		return outcomes;
	}

	ContactRecord Read(const std::string& path)
	{
		SidecarEntries attributes;
		EXPECT_EQ(ContactFile::ReadAll(path, &attributes), B_OK) << path;
		return ContactFile::FromAttributes(attributes);
	}

	// The status is dropped, so tests take "" for a missing attribute. An empty Person field is
	// different: it still holds its ending zero byte.
	std::string Raw(const std::string& path, const char* name)
	{
		std::string value;
		AttributeStore::ReadValue(path, name, &value);
		return value;
	}

	TempFolder fFolder;
	// Only a path: the folder does not exist until a test or the importer makes it, and Scan must
	// succeed without it. It is built from fFolder, which therefore has to be declared first.
	std::string fPeople = fFolder / "people";
	// The two icons differ in size and in byte, so a swap of the large and the small one would
	// show.
	std::string fLarge = std::string(1024, char(7));
	std::string fMini = std::string(256, char(9));
};

TEST_F(VCardImporterTest, NewContactsAreWholePersonFiles)
{
	auto outcomes = Run(Card("FN:Jane Doe\r\nTEL;TYPE=home:1\r\nBDAY:19800101\r\n"));
	ASSERT_EQ(outcomes.size(), 1u);
	EXPECT_EQ(outcomes[0].kind, Kind::kCreated) << outcomes[0].reason;
	EXPECT_EQ(outcomes[0].line, 1);
	std::string path = fPeople + "/Jane Doe";
	EXPECT_EQ(outcomes[0].path, path);
	ContactRecord record = Read(path);
	EXPECT_EQ(record.fields[kFieldName], "Jane Doe");
	EXPECT_EQ(record.fields[kFieldHomePhone], "1");
	// BDAY has no Person field and is kept with the VERSION line; FN and TEL are fully held by
	// their fields and are not repeated here.
	EXPECT_EQ(record.kept, "VERSION:4.0\r\nBDAY:19800101\r\n");
	EXPECT_EQ(record.uid.compare(0, 9, "urn:uuid:"), 0);
	// Nine bytes: the eight of the name and the ending zero byte.
	EXPECT_EQ(Raw(path, "META:name"), std::string("Jane Doe\0", 9));
	EXPECT_EQ(Raw(path, "META:fax"), std::string("\0", 1));
	EXPECT_EQ(Raw(path, "BEOS:TYPE"), "application/x-person");
	EXPECT_EQ(Raw(path, "BEOS:L:STD_ICON"), fLarge);
	EXPECT_EQ(Raw(path, "BEOS:M:STD_ICON"), fMini);
	// No temporary file is left beside it.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fPeople),
	              std::filesystem::directory_iterator()),
	    1);
}

TEST_F(VCardImporterTest, TakenNamesGetANumber)
{
	fFolder.MakeFile("people/Jane", "someone else's file");
	std::string bytes = Card("FN:Jane\r\nUID:a\r\n") + Card("FN:Jane\r\nUID:b\r\n")
	    + Card("FN:A/B\r\n") + Card("EMAIL:x@example.org\r\n") + Card("FN:..\r\n");
	auto outcomes = Run(bytes);
	ASSERT_EQ(outcomes.size(), 5u);
	// One name for each card in turn. "Jane" is taken by a file that is no contact, and "Jane 2"
	// by the card before; a slash cannot stand in a file name; without FN the e-mail serves; ".."
	// would mean the parent folder.
	const char* names[] = { "Jane 2", "Jane 3", "A-B", "x@example.org", "Unnamed contact" };
	for (size_t index = 0; index < 5; index++) {
		EXPECT_EQ(outcomes[index].kind, Kind::kCreated) << outcomes[index].reason;
		EXPECT_EQ(outcomes[index].path, fPeople + "/" + names[index]);
	}
	EXPECT_EQ(Read(fPeople + "/Jane 3").uid, "b");
}

TEST_F(VCardImporterTest, SameUidUpdatesInPlaceAndAgainChangesNothing)
{
	std::string first = Card("FN:Jane\r\nUID:jane-1\r\nTEL;TYPE=home:1\r\n");
	ASSERT_EQ(Run(first)[0].kind, Kind::kCreated);
	std::string path = fPeople + "/Jane";
	// Other programs' attributes and the icons stay through an update.
	ASSERT_EQ(setxattr(path.c_str(), "user.other", "keep", 4, 0), 0);
	struct stat before;
	ASSERT_EQ(stat(path.c_str(), &before), 0);

	std::string second = Card("FN:Jane Roe\r\nUID:jane-1\r\nNOTE:moved\r\n");
	auto outcomes = Run(second);
	ASSERT_EQ(outcomes.size(), 1u);
	EXPECT_EQ(outcomes[0].kind, Kind::kUpdated) << outcomes[0].reason;
	EXPECT_EQ(outcomes[0].path, path);
	ContactRecord record = Read(path);
	EXPECT_EQ(record.fields[kFieldName], "Jane Roe");
	// An update replaces the contact instead of merging: the second card has no TEL, so the old
	// number goes.
	EXPECT_EQ(record.fields[kFieldHomePhone], "");
	EXPECT_EQ(record.kept, "VERSION:4.0\r\nNOTE:moved\r\n");
	EXPECT_EQ(Raw(path, "other"), "keep");
	EXPECT_EQ(Raw(path, "BEOS:L:STD_ICON"), fLarge);
	// The file keeps its first name though the contact's name changed.
	EXPECT_FALSE(std::filesystem::exists(fPeople + "/Jane Roe"));

	struct stat updated;
	ASSERT_EQ(stat(path.c_str(), &updated), 0);
	outcomes = Run(second);
	EXPECT_EQ(outcomes[0].kind, Kind::kUnchanged);
	struct stat after;
	ASSERT_EQ(stat(path.c_str(), &after), 0);
	// A file replaced by a new one would have another inode, and a write in place would move the
	// change time.
	EXPECT_EQ(after.st_ino, updated.st_ino);
	EXPECT_EQ(after.st_ctim.tv_nsec, updated.st_ctim.tv_nsec);
}

TEST_F(VCardImporterTest, TwoCardsOfOneUidInOneFile)
{
	// Both cards fall into one batch, so the second must match a contact that was not there when
	// the folder was scanned.
	auto outcomes = Run(Card("FN:Ann\r\nUID:u\r\n") + Card("FN:Ann\r\nUID:u\r\nNOTE:2\r\n"));
	ASSERT_EQ(outcomes.size(), 2u);
	EXPECT_EQ(outcomes[0].kind, Kind::kCreated);
	EXPECT_EQ(outcomes[1].kind, Kind::kUpdated) << outcomes[1].reason;
	EXPECT_EQ(Read(fPeople + "/Ann").kept, "VERSION:4.0\r\nNOTE:2\r\n");
}

TEST_F(VCardImporterTest, BrokenCardsAreSkippedInOrder)
{
	auto outcomes
	    = Run(Card("FN:One\r\n") + Card("FN:Two\r\nbroken\r\n") + Card("FN:Three\r\n"), 1);
	ASSERT_EQ(outcomes.size(), 3u);
	EXPECT_EQ(outcomes[0].kind, Kind::kCreated);
	EXPECT_EQ(outcomes[1].kind, Kind::kSkipped);
	EXPECT_EQ(outcomes[1].line, 8);
	EXPECT_NE(outcomes[1].reason.find("broken"), std::string::npos) << outcomes[1].reason;
	EXPECT_EQ(outcomes[2].kind, Kind::kCreated);
	EXPECT_TRUE(std::filesystem::exists(fPeople + "/Three"));
	EXPECT_FALSE(std::filesystem::exists(fPeople + "/Two"));
}

TEST_F(VCardImporterTest, LargeKeptPropertiesSpanParts)
{
	// With the VERSION line the kept text comes to 150044 bytes: two full parts and a third with
	// the rest. The first part's attribute has no number, the next ones end in ":2" and ":3".
	std::string photo = "PHOTO:data:image/jpeg;base64," + std::string(150000, 'A') + "\r\n";
	auto outcomes = Run(Card("FN:Big\r\n" + photo));
	ASSERT_EQ(outcomes[0].kind, Kind::kCreated) << outcomes[0].reason;
	std::string path = fPeople + "/Big";
	EXPECT_EQ(Raw(path, "VCARD:properties").size(), ContactFile::kPartBytes);
	EXPECT_EQ(Raw(path, "VCARD:properties:2").size(), ContactFile::kPartBytes);
	EXPECT_FALSE(Raw(path, "VCARD:properties:3").empty());
	EXPECT_EQ(Read(path).kept, "VERSION:4.0\r\n" + photo);

	// A smaller update removes the parts it no longer needs.
	SidecarEntries attributes;
	ContactFile::ReadAll(path, &attributes);
	// The card had no UID, so the one the importer made is read back; only with it do the later
	// cards update this file.
	std::string uid = ContactFile::FromAttributes(attributes).uid;
	ASSERT_EQ(Run(Card("FN:Big\r\nUID:" + uid + "\r\nNOTE:small\r\n"))[0].kind, Kind::kUpdated);
	EXPECT_EQ(Raw(path, "VCARD:properties:2"), "");
	EXPECT_EQ(Read(path).kept, "VERSION:4.0\r\nNOTE:small\r\n");

	// Export gives the photo back as it came.
	VCardExporter exporter(VCardVersion::k40, nullptr);
	ASSERT_EQ(Run(Card("FN:Big\r\nUID:" + uid + "\r\n" + photo))[0].kind, Kind::kUpdated);
	std::string out;
	std::string problem;
	ASSERT_EQ(exporter.ExportFile(path, &out, &problem), B_OK);
	std::string unfolded;
	// Joins folded lines again: a line end followed by a space is dropped, two bytes here and the
	// third by the loop's own step.
	for (size_t at = 0; at < out.size(); at++) {
		if (out.compare(at, 3, "\r\n ") == 0)
			at += 2;
		else
			unfolded += out[at];
	}
	EXPECT_NE(unfolded.find(photo), std::string::npos);
}

TEST_F(VCardImporterTest, BatchesAreFlushedAndReportedInOrder)
{
	std::string bytes;
	for (int index = 0; index < 7; index++)
		bytes += Card("FN:Person " + std::to_string(index) + "\r\n");
	// Seven cards in batches of three leave one over, which must be written at the end as well.
	auto outcomes = Run(bytes, 3);
	ASSERT_EQ(outcomes.size(), 7u);
	for (int index = 0; index < 7; index++) {
		EXPECT_EQ(outcomes[size_t(index)].kind, Kind::kCreated);
		EXPECT_EQ(outcomes[size_t(index)].name, "Person " + std::to_string(index));
		EXPECT_TRUE(std::filesystem::exists(outcomes[size_t(index)].path));
	}
}

TEST_F(VCardImporterTest, AFolderThatCannotBeWrittenSkipsWithAReason)
{
	ASSERT_EQ(mkdir(fPeople.c_str(), 0555), 0);
	// Root may write to a folder whatever its mode, so the import has to run as another user for
	// the refusal to happen.
	int status = RunAsNobody([&] {
		VCardImporter importer(fPeople, fLarge, fMini);
		// Starts as false, so an import that reports no outcome fails the test too.
		bool refused = false;
		importer.Scan();
		importer.Import(Card("FN:Jane\r\n"), [&](const ImportOutcome& outcome) {
			refused = outcome.kind == Kind::kSkipped
			    && outcome.reason.find("cannot create") != std::string::npos;
		});
		return refused ? 0 : 1;
	});
	EXPECT_EQ(status, 0);
	EXPECT_FALSE(std::filesystem::exists(fPeople + "/Jane"));
}

} // namespace
