// Cards of many Person files read on several threads: the order given,
// a file named twice, files of another type, and files that are gone; and
// the worker that writes such cards to one file.
#include "cards/CardExport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include <app/Looper.h>
#include <app/Messenger.h>
#include <storage/Node.h>

#include "base/PersonFields.h"
#include "cards/VCardWorker.h"
#include "common/MessageLog.h"
#include "common/ScratchFolder.h"
#include "common/TestReaper.h"
#include "vcard/ContactFile.h"

namespace {

class CardExportTest : public testing::Test {
protected:
	// Makes a file with the name as its META:name attribute. With typed false the BEOS:TYPE
	// attribute is left out, which gives a file that has a name but is not marked as a Person.
	std::string Person(const std::string& name, bool typed = true) const
	{
		std::string path = fFolder.MakeFile(name);
		BNode node(path.c_str());
		// The closing NUL is part of the attribute's value, so it is counted in size(); the type
		// below adds one to strlen() for the same reason.
		std::string value = name + '\0';
		node.WriteAttr("META:name", B_STRING_TYPE, 0, value.data(), value.size());
		if (typed)
			node.WriteAttr(
			    "BEOS:TYPE", B_MIME_STRING_TYPE, 0, kPersonFileType, strlen(kPersonFileType) + 1);
		return path;
	}

	// Gives the text after start up to the end of that line, or an empty string when start is
	// missing. If no CRLF follows, the length comes out huge and substr() stops at the card's end.
	static std::string Between(const std::string& card, const std::string& start)
	{
		size_t at = card.find(start);
		if (at == std::string::npos)
			return std::string();
		at += start.size();
		return card.substr(at, card.find("\r\n", at) - at);
	}

	TestReaper fReaper { 60, "a card export test" };
	ScratchFolder fFolder { "zem-card-export" };
};

TEST_F(CardExportTest, ManyFilesComeOutInTheOrderGiven)
{
	// Enough for every thread to take several.
	std::vector<std::string> paths;
	for (int index = 0; index < 600; index++)
		paths.push_back(Person("p" + std::to_string(index)));
	std::vector<CardExport::Card> cards
	    = CardExport::Files(paths, VCardVersion::k40, CardExport::Choice::kEveryFile);
	ASSERT_EQ(cards.size(), paths.size());
	for (size_t index = 0; index < cards.size(); index++) {
		ASSERT_EQ(cards[index].status, B_OK) << index;
		// Names follow the index, so a card stored in the order its thread finished shows up as a
		// wrong name. The CRLF before FN ties the match to the start of a line.
		EXPECT_EQ(Between(cards[index].bytes, "\r\nFN:"), "p" + std::to_string(index)) << index;
	}
}

// Ann's file has no UID at first and is named at both ends of the list, so two threads may come to
// give it one. Both cards must carry the same UID, and it must be the one stored in the file.
TEST_F(CardExportTest, AFileNamedTwiceGetsOneUid)
{
	std::string ann = Person("Ann");
	std::vector<CardExport::Card> cards = CardExport::Files(
	    { ann, Person("Bob"), ann }, VCardVersion::k30, CardExport::Choice::kEveryFile);
	ASSERT_EQ(cards.size(), 3u);
	std::string uid = Between(cards[0].bytes, "\r\nUID:");
	EXPECT_NE(uid, "");
	EXPECT_EQ(Between(cards[2].bytes, "\r\nUID:"), uid);
	EXPECT_NE(Between(cards[1].bytes, "\r\nUID:"), uid);
	EXPECT_EQ(ContactFile::ReadUid(ann), uid);
}

TEST_F(CardExportTest, OtherFilesAndGoneFilesGetNoCard)
{
	std::string plain = Person("plain", false);
	std::string gone = fFolder.Path() + "/gone";
	// The choice decides about the file without a type alone: refused in the first case, exported
	// in the second. The missing file fails in both.
	const struct {
		CardExport::Choice choice;
		status_t plainStatus;
	} cases[] = { { CardExport::Choice::kPersonFilesOnly, B_BAD_TYPE },
		{ CardExport::Choice::kEveryFile, B_OK } };
	for (const auto& c : cases) {
		SCOPED_TRACE(int(c.choice));
		std::vector<CardExport::Card> cards
		    = CardExport::Files({ plain, Person("Ann"), gone }, VCardVersion::k40, c.choice);
		// A file without a card still keeps its place in the result, so cards and paths match by
		// index.
		ASSERT_EQ(cards.size(), 3u);
		EXPECT_EQ(cards[0].status, c.plainStatus);
		EXPECT_EQ(cards[0].bytes.empty(), c.plainStatus != B_OK);
		EXPECT_EQ(cards[1].status, B_OK);
		EXPECT_NE(cards[1].bytes.find("FN:Ann"), std::string::npos);
		EXPECT_NE(cards[2].status, B_OK);
		EXPECT_EQ(cards[2].bytes, "");
	}
}

// Keeps what the worker sends.
class Recorder : public BLooper {
public:
	Recorder()
	    : BLooper("recorder")
	{
		// Starts the looper's own thread, on which MessageReceived() then fills the log; the test
		// reads it from another thread, which the log's lock allows.
		Run();
	}

	void MessageReceived(BMessage* message) override { log.Add(message); }

	MessageLog log;
};

TEST_F(CardExportTest, TheWorkerWritesTheChosenContactsToOneFileAndNamesTheMissing)
{
	// Made with new because a looper is deleted by its own Quit(), as at the end of this test.
	Recorder* recorder = new Recorder();
	std::string out = fFolder.Path() + "/chosen.vcf";
	{
		// The inner block ends the worker while the recorder still lives to receive its messages.
		VCardWorker worker(BMessenger(recorder), fFolder.Path());
		worker.ExportFiles(
		    { Person("Bob"), fFolder.Path() + "/gone", Person("Ann") }, out, VCardVersion::k30);
		// Waits for the first such message, then requires that there is exactly one.
		ASSERT_EQ(recorder->log.Count(VCardWorker::kMsgExported, 1), 1);
	}
	BMessage done = recorder->log.Last(VCardWorker::kMsgExported);
	// The default is an error, so a message without a status fails here instead of passing as
	// B_OK.
	EXPECT_EQ(done.GetInt32("status", B_ERROR), B_OK);
	EXPECT_STREQ(done.GetString("path", ""), out.c_str());
	// One missing contact does not fail the export: the status is B_OK and the problem names the
	// file without its folder.
	EXPECT_STREQ(done.GetString("problem", ""), "gone: No such file or directory");
	std::ifstream in(out, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	size_t bob = bytes.find("FN:Bob\r\n");
	size_t ann = bytes.find("FN:Ann\r\n");
	ASSERT_NE(bob, std::string::npos) << bytes;
	ASSERT_NE(ann, std::string::npos) << bytes;
	// Bob was asked for before Ann, so sorting by name would be noticed.
	EXPECT_LT(bob, ann);
	EXPECT_EQ(bytes.find("VERSION:4.0"), std::string::npos) << bytes;
	// Quit() has to be called with the looper locked.
	if (recorder->Lock())
		recorder->Quit();
}

} // namespace
