// The person window's Import vCard and Export vCard: the panels they open,
// the card written from the values shown (changed ones included, with the
// file's UID and kept properties), contacts made from the chosen files, and
// the alerts that report the outcome.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

#include <app/AppDefs.h>
#include <interface/Alert.h>
#include <interface/FilePanel.h>
#include <interface/FilePanelWindow.h>
#include <interface/MenuBar.h>
#include <interface/MenuItem.h>

#include "PeopleWindowTestSupport.h"
#include "base/MessageCodes.h"
#include "base/PersonFields.h"
#include "cards/PersonIcons.h"
#include "e2e/TestLanguage.h"
#include "icon/PeopleBitmapCreator.h"
#include "person/PeopleView.h"
#include "person/PeopleWindow.h"
#include "person/TTextControl.h"
#include "prefs/Preferences.h"
#include "vcard/VCardImporter.h"

using namespace person_test;

namespace {

// Checks a person window's vCard commands from the message to the result on disk. Tests make
// contacts with the importer or write card files, then post the same answers the panels would
// send, and wait for the written file or the reporting alert, since the window works on its own
// thread. This card serves as the known contact: its UID lets a later card find the same person,
// the slash in its name cannot stand in a file name, and its note holds an escaped comma that must
// come back unchanged.
const char* const kJaneCard
    = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:jane-1\r\n"
      "FN:Jane/Doe Smith\r\nADR;TYPE=home:;;1 Main St;Paris;;75001;France\r\n"
      "NOTE:Met in Lyon\\, 2019\r\nEND:VCARD\r\n";

class PeopleWindowVCardTest : public PersonFixture {
protected:
	std::string People() const { return Home() + "/people"; }

	// Binary mode keeps the card's CRLF line ends, which the checks search for.
	static std::string ReadText(const std::string& path)
	{
		std::ifstream in(path, std::ios::binary);
		std::stringstream bytes;
		bytes << in.rdbuf();
		return bytes.str();
	}

	// The stream is a temporary that closes at the end of its statement, so the file is complete
	// before its path is returned.
	std::string WriteText(const std::string& name, const std::string& text) const
	{
		std::string path = Home() + "/" + name;
		std::ofstream(path, std::ios::binary) << text;
		return path;
	}

	// A contact imported as the terminal would; its path.
	std::string ImportContact(const char* card) const
	{
		VCardImporter importer(People(),
		    PersonIcons::DefaultIndices(PeopleBitmapCreator::kLargeIcon),
		    PersonIcons::DefaultIndices(PeopleBitmapCreator::kSmallIcon));
		EXPECT_EQ(importer.Scan(), B_OK);
		std::string path;
		// The callback sets the path during the call, so it can be returned right after. With no
		// outcome it stays empty, which the export test checks before using it.
		importer.Import(card, [&](const ImportOutcome& outcome) { path = outcome.path; });
		return path;
	}

	static void Edit(PeopleWindow* window, int32 index, const char* text)
	{
		Locked(window, [&] {
			window->View()->FieldAt(index)->SetText(text);
			return 0;
		});
	}

	// Takes the getter as a member pointer, so it serves both the import and the export panel. The
	// panel is null until the window has handled the message, so this polls, and the lock is
	// released between tries to let the window's thread work.
	static bool PanelShows(PeopleWindow* window, BFilePanel* (PeopleWindow::*panel)() const)
	{
		return WaitUntil([&] {
			return Locked(window, [&] {
				BFilePanel* shown = (window->*panel)();
				return shown != nullptr && shown->IsShowing();
			});
		});
	}

	// Posts what the export panel would answer and returns at once; the caller has to wait for the
	// file or for an alert.
	void ChooseExport(PeopleWindow* window, const std::string& folder, const char* name) const
	{
		BMessage answer(PeopleWindow::kMsgExportChosen);
		entry_ref ref = RefFor(folder);
		answer.AddRef("directory", &ref);
		answer.AddString("name", name);
		window->PostMessage(&answer);
	}

	void ChooseImport(PeopleWindow* window, const std::vector<std::string>& paths) const
	{
		BMessage answer(PeopleWindow::kMsgImportChosen);
		for (const std::string& path : paths) {
			// One "refs" entry per file, in the order given. A path with no file behind it is sent
			// as well, to test how that is reported.
			entry_ref ref = RefFor(path);
			answer.AddRef("refs", &ref);
		}
		window->PostMessage(&answer);
	}

	TestReaper fReaper { 60, "a person window vCard test" };
};

TEST_F(PeopleWindowVCardTest, TheNewItemsFollowTheLanguageAndOlderLanguagesShowEnglish)
{
	const struct {
		const char* language;
		std::string file;
		const char* import;
		const char* exportItem;
	} cases[] = {
		// Texts added after the first ones are not in the built-in table the
		// helper copies.
		{ "Deutsch",
		    test_language::LanguageFileWith({})
		        + "\"Import vCard\" \"vCard importieren...\"\n"
		          "\"Export vCard\" \"vCard exportieren...\"\n",
		    "vCard importieren...", "vCard exportieren..." },
		// Written before these texts existed.
		{ "Alt", "\"FileMenu\" \"Datei\"\n\"Quit\" \"Beenden\"\n", "Import vCard...",
		    "Export vCard..." },
	};
	std::filesystem::create_directories(LanguageFolder());
	for (const auto& c : cases) {
		SCOPED_TRACE(c.language);
		// Opened before the language is loaded, so the labels checked below must have been changed
		// in a window that is already open.
		PeopleWindow* window = OpenWindow();
		std::ofstream(LanguageFolder() + "/" + c.language, std::ios::binary) << c.file;
		gPrefs->LoadLanguage(c.language);
		ASSERT_EQ(gPrefs->CurrentLanguage(), c.language);
		window->PostMessage(kMsgTranslate);
		headless::Flush(window);
		Locked(window, [&] {
			BMenu* file = window->MenuBar()->SubmenuAt(0);
			// Positions 8 and 9 of the File menu, separators counted.
			EXPECT_STREQ(file->ItemAt(8)->Label(), c.import);
			EXPECT_STREQ(file->ItemAt(9)->Label(), c.exportItem);
			return 0;
		});
		headless::Quit(window);
	}
}

TEST_F(PeopleWindowVCardTest, ExportProposesTheNameWithVcfInASavePanel)
{
	const struct {
		const char* name;
		std::string expected;
	} cases[] = { { "Jane/Doe Smith", "Jane-Doe Smith.vcf" }, { "", "New Person.vcf" },
		// The extension still fits a file name's 255 bytes, and a cut never
		// splits a character.
		{ nullptr, std::string(250, 'a') + ".vcf" } };
	// 250 + 2 + 10 = 262 bytes. The extension takes 4 of the 255 allowed and leaves 251, which
	// would end in the middle of the two-byte character. The cut therefore falls back to 250, and
	// the proposed name has 254 bytes.
	std::string longName = std::string(250, 'a') + "\xc3\xa9" + std::string(10, 'b');
	for (const auto& c : cases) {
		SCOPED_TRACE(c.expected);
		PeopleWindow* window = OpenWindow();
		// A null name in the table stands for the long one.
		Edit(window, kFieldName, c.name != nullptr ? c.name : longName.c_str());
		window->PostMessage(PeopleWindow::kMsgExportVCard);
		ASSERT_TRUE(PanelShows(window, &PeopleWindow::ExportPanel));
		FilePanelWindow* panel = Locked(
		    window, [&] { return static_cast<FilePanelWindow*>(window->ExportPanel()->Window()); });
		EXPECT_EQ(Locked(window, [&] { return window->ExportPanel()->PanelMode(); }), B_SAVE_PANEL);
		EXPECT_EQ(Locked(panel, [&] { return std::string(panel->SaveText()); }), c.expected);
		headless::Quit(window);
	}
}

TEST_F(PeopleWindowVCardTest, ExportWritesTheShownValuesWithTheFilesUidAndKeptLines)
{
	// Importing the card, rather than making a bare file, gives the contact the UID and the kept
	// values that the export must repeat.
	std::string person = ImportContact(kJaneCard);
	ASSERT_FALSE(person.empty());
	PeopleWindow* window = OpenWindow(person);
	// Changed, not saved: the card has it, the file does not.
	Edit(window, kFieldCity, "Rome");
	ChooseExport(window, Home(), "jane.vcf");
	std::string out = Home() + "/jane.vcf";
	ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(out); }));
	std::string card = ReadText(out);
	// Line ends are part of the search text where the whole value matters, so a longer value would
	// not match. The city is looked for between the semicolons of its address.
	for (const char* line : { "FN:Jane/Doe Smith\r\n", "UID:urn:uuid:jane-1\r\n",
	         "NOTE:Met in Lyon\\, 2019\r\n", ";Rome;", "PHOTO:data:image/png;base64," }) {
		EXPECT_NE(card.find(line), std::string::npos) << line << " in\n" << card;
	}
	// The new city must replace the old one, not stand beside it.
	EXPECT_EQ(card.find("Paris"), std::string::npos) << card;
	std::string city;
	ASSERT_TRUE(ReadXattr(person, "META:city", &city));
	// Exporting is not saving: the file keeps its old city, five letters and a NUL, and the window
	// still has its change to save.
	EXPECT_EQ(city, std::string("Paris\0", 6));
	EXPECT_TRUE(Locked(window, [&] { return window->View()->CheckSave(); }));
}

TEST_F(PeopleWindowVCardTest, ANewPersonIsExportedWithAFreshUid)
{
	PeopleWindow* window = OpenWindow();
	Edit(window, kFieldName, "Ann");
	Edit(window, kFieldEmail, "ann@example.org");
	ChooseExport(window, Home(), "ann.vcf");
	std::string out = Home() + "/ann.vcf";
	ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(out); }));
	std::string card = ReadText(out);
	EXPECT_NE(card.find("FN:Ann\r\n"), std::string::npos) << card;
	EXPECT_NE(card.find("EMAIL:ann@example.org\r\n"), std::string::npos) << card;
	// A fresh UID cannot be known beforehand, so only its prefix is checked.
	EXPECT_NE(card.find("UID:urn:uuid:"), std::string::npos) << card;
}

TEST_F(PeopleWindowVCardTest, AnExportThatCannotBeWrittenIsReported)
{
	PeopleWindow* window = OpenWindow();
	Edit(window, kFieldName, "Ann");
	// Root ignores permissions, so the folder is a file's name instead.
	std::string notAFolder = WriteText("plain", "x");
	ChooseExport(window, notAFolder, "ann.vcf");
	std::string text = DismissAlert();
	// The alert must name the full target, folder and file.
	EXPECT_NE(text.find("could not be written to " + notAFolder + "/ann.vcf"), std::string::npos)
	    << text;
}

TEST_F(PeopleWindowVCardTest, ImportOpensAnOpenPanelForSeveralFiles)
{
	PeopleWindow* window = OpenWindow();
	window->PostMessage(PeopleWindow::kMsgImportVCard);
	ASSERT_TRUE(PanelShows(window, &PeopleWindow::ImportPanel));
	EXPECT_EQ(Locked(window, [&] { return window->ImportPanel()->PanelMode(); }), B_OPEN_PANEL);
	// The panel's window has its own lock, so its title is read in a second step.
	BWindow* panel = Locked(window, [&] { return window->ImportPanel()->Window(); });
	EXPECT_STREQ(Locked(panel, [&] { return panel->Title(); }), "Open");
}

TEST_F(PeopleWindowVCardTest, ImportedCardsBecomeContactsAndTheAlertCountsThem)
{
	std::string person = ImportContact(kJaneCard);
	// Ann is new, while the second card carries the UID of the contact imported above and adds a
	// nickname: one created, one updated.
	std::string first = WriteText("first.vcf",
	    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEND:VCARD\r\n"
	    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:urn:uuid:jane-1\r\nFN:Jane/Doe Smith\r\n"
	    "NICKNAME:JD\r\nEND:VCARD\r\n");
	std::string second = WriteText("second.vcf",
	    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:x\r\n");
	PeopleWindow* window = OpenWindow();
	ChooseImport(window, { first, second, Home() + "/missing.vcf" });
	std::string text = DismissAlert();
	for (const char* part :
	    { "first.vcf, second.vcf, missing.vcf", "2 created", "1 updated", "0 unchanged",
	        "1 skipped", "second.vcf:6: the card has no END:VCARD", "missing.vcf:" }) {
		EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
	}
	EXPECT_TRUE(std::filesystem::exists(People() + "/Ann"));
	EXPECT_TRUE(std::filesystem::exists(People() + "/Bob"));
	std::string nickname;
	// Read from the path of the first import, which shows that the card changed the existing file
	// and did not make another one.
	ASSERT_TRUE(ReadXattr(person, "META:nickname", &nickname));
	EXPECT_EQ(nickname, std::string("JD\0", 3));

	// The same files again change nothing, and the alert says so.
	ChooseImport(window, { first });
	text = DismissAlert();
	EXPECT_NE(text.find("0 created"), std::string::npos) << text;
	// Both cards now match what is stored. Ann is recognised although her card has no UID, so no
	// second Ann is made.
	EXPECT_NE(text.find("2 unchanged"), std::string::npos) << text;
}

} // namespace
