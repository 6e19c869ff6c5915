// vCards in the real program on a private X server: File > Export vCard
// through the save panel writes the shown person with its unsaved change,
// File > Import vCard through the open panel makes contacts and says so,
// and .vcf files dropped on a window (a real XDND drop from a source of the
// test's own) are imported too.
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "EndToEndFixture.h"
#include "XdndSource.h"
#include "cards/VCardWorker.h"

namespace {

using namespace e2e;

class VCardEndToEnd : public EndToEndFixture {
protected:
	static std::string ReadText(const std::string& path)
	{
		std::ifstream in(path, std::ios::binary);
		std::stringstream bytes;
		bytes << in.rdbuf();
		return bytes.str();
	}

	std::string WriteCards(const std::string& name, const std::string& cards) const
	{
		std::string path = Home() + "/" + name;
		std::ofstream(path, std::ios::binary) << cards;
		return path;
	}

	// Waits for the import's alert and dismisses it; its window's title
	// is all the X server shows of it.
	void DismissSummary()
	{
		std::string alert = FindWindow(VCardWorker::kSummaryTitle);
		ASSERT_FALSE(alert.empty()) << "no alert about the import\n" << Describe();
		Key(alert, "Return");
		ASSERT_TRUE(WaitUntil([&] { return FindWindows(VCardWorker::kSummaryTitle).empty(); }));
	}
};

TEST_F(VCardEndToEnd, ExportThroughTheSavePanelWritesTheShownPerson)
{
	Start({ "META:name Jane Doe" });
	std::string window = FindWindow("New Person");
	ASSERT_FALSE(window.empty()) << Describe();
	TypeIntoRow(window, 4, "Paris");
	ChooseMenuItem(window, 0, "Export vCard...");
	std::string panel = FindWindow("Save");
	ASSERT_FALSE(panel.empty()) << "no save panel\n" << Describe();
	// The panel proposes "Jane Doe.vcf" in the home folder.
	Key(panel, "Return");
	std::string path = Home() + "/Jane Doe.vcf";
	ASSERT_TRUE(WaitUntil([&] { return ReadText(path).find("END:VCARD") != std::string::npos; }))
	    << Describe();
	std::string card = ReadText(path);
	EXPECT_NE(card.find("FN:Jane Doe\r\n"), std::string::npos) << card;
	EXPECT_NE(card.find(";Paris;"), std::string::npos) << card;
	// Exporting saved nothing: the person is still new and changed.
	EXPECT_TRUE(WaitForTitle(window, "*New Person"));
}

TEST_F(VCardEndToEnd, ImportThroughTheOpenPanelMakesContacts)
{
	WriteCards("friends.vcf",
	    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nTEL;TYPE=home:+1 555 1\r\nEND:VCARD\r\n"
	    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob\r\nEMAIL:bob@example.org\r\nEND:VCARD\r\n");
	Start({});
	std::string window = FindWindow("New Person");
	ASSERT_FALSE(window.empty()) << Describe();
	ChooseMenuItem(window, 0, "Import vCard...");
	std::string panel = FindWindow("Open");
	ASSERT_FALSE(panel.empty()) << "no open panel\n" << Describe();
	// The panel starts in the home folder; the name is typed.
	Xdo("windowfocus --sync " + panel);
	Xdo("type 'friends.vcf'");
	Key(panel, "Return");
	DismissSummary();
	EXPECT_NE(Attributes(Home() + "/people/Ann Lee").find("user.META:hphone=\"+1 555 1\""),
	    std::string::npos)
	    << Attributes(Home() + "/people/Ann Lee");
	EXPECT_NE(Attributes(Home() + "/people/Bob").find("user.META:email=\"bob@example.org\""),
	    std::string::npos)
	    << Attributes(Home() + "/people/Bob");
}

TEST_F(VCardEndToEnd, VcfFilesDroppedOnAWindowAreImported)
{
	std::string first
	    = WriteCards("one card.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cleo\r\nEND:VCARD\r\n");
	std::string second
	    = WriteCards("two.VCF", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dan\r\nEND:VCARD\r\n");
	Start({});
	std::string window = FindWindow("New Person");
	ASSERT_FALSE(window.empty()) << Describe();
	XdndSource source(fXvfb.Display(), window);
	ASSERT_EQ(source.Drop({ first, second }), B_OK) << source.ErrorText() << "\n" << Describe();
	DismissSummary();
	EXPECT_NE(
	    Attributes(Home() + "/people/Cleo").find("user.META:name=\"Cleo\""), std::string::npos)
	    << Describe();
	EXPECT_NE(Attributes(Home() + "/people/Dan").find("user.META:name=\"Dan\""), std::string::npos)
	    << Describe();
}

} // namespace
