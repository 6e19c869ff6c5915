/*
 * Exercises Preferences through its language texts: a test writes language files into the
 * fixture's folder, builds a Preferences, loads a language and compares the printed lines, the
 * current language and the texts looked up. A file has to be in place before the load that reads
 * it. The text that comes back tells its source: the file, the built-in English or the "<empty>"
 * marker. Standard output is captured around loads, and gtest allows one such capture at a time,
 * so Load must not be called inside another capture. Further tests cover file-type names, the
 * language menu and lookups during reloads.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

#include <interface/Bitmap.h>
#include <interface/MenuItem.h>
#include <interface/PopUpMenu.h>

#include "SettingsFolderFixture.h"
#include "base/MessageCodes.h"
#include "person/SavePanelTexts.h"
#include "prefs/Preferences.h"

namespace {

class PreferencesLanguageTest : public SettingsFolderFixture {
protected:
	// A Preferences object as the program makes it, with its start-up lines
	// kept out of the test's output.
	std::unique_ptr<Preferences> MakePreferences()
	{
		// The text is dropped, but GetCapturedStdout must still be called: it ends the capture,
		// and the next CaptureStdout would abort if this one were left open.
		testing::internal::CaptureStdout();
		auto prefs = std::make_unique<Preferences>();
		testing::internal::GetCapturedStdout();
		return prefs;
	}

	// Loads a language and returns what was printed.
	static std::string Load(Preferences& prefs, const char* name)
	{
		testing::internal::CaptureStdout();
		prefs.LoadLanguage(name);
		return testing::internal::GetCapturedStdout();
	}

	void WriteLanguage(const char* name, const std::string& bytes) const
	{
		WriteFile(LanguageFolder() + "/" + name, bytes);
	}
};

// One language file and the state expected after loading it. A count of 0 goes with "English" and
// the built-in texts, while any higher count means the file's table is in use, so that a first
// text it lacks answers "<empty>".
struct LanguageCase {
	const char* what;
	const char* bytes;
	// The count printed, the language that becomes current and the text
	// of "Save" and of "Cut" afterwards.
	int32 count;
	// Usually the file's name, but a file with a "GUI Language" text of its own is known by that
	// text: "Testish" then becomes "Deutsch".
	const char* current;
	const char* save;
	const char* cut;
};

// gtest finds this overload through the type's namespace and prints the case's description in
// failure messages; without it the struct would be shown as raw bytes.
void
PrintTo(const LanguageCase& c, std::ostream* out)
{
	*out << c.what;
}

class LanguageFileCaseTest : public PreferencesLanguageTest,
                             public testing::WithParamInterface<LanguageCase> { };

TEST_P(LanguageFileCaseTest, LoadsExactlyTheFilesTexts)
{
	const LanguageCase& c = GetParam();
	WriteLanguage("Testish", c.bytes);
	auto prefs = MakePreferences();
	std::string printed = Load(*prefs, "Testish");
	// The whole output is compared, so an extra warning about a malformed line would fail the case
	// as well.
	EXPECT_EQ(printed,
	    std::string("loading: Testish\n") + std::to_string(c.count) + " language items loaded\n");
	EXPECT_EQ(prefs->CurrentLanguage(), c.current);
	EXPECT_STREQ(prefs->GetText("Save", false), c.save);
	EXPECT_STREQ(prefs->GetText("Cut", false), c.cut);
}

// Counts are of texts kept, not of lines: three lines with "Save" twice give 2, and "Save" stays
// "Sichern". A line counts only if its first character is the quote, so the one starting with a
// blank is skipped and "Save" is "<empty>". Empty quotes yield "\n" as the text, and a text
// without its closing quote keeps the line end, giving "Sichern\n".
INSTANTIATE_TEST_SUITE_P(Files, LanguageFileCaseTest,
    testing::Values(LanguageCase { "comments and blank lines only",
                        "# Testish\n\n#\"Save\" \"Sichern\"\n", 0, "English", "Save", "Cut" },
        LanguageCase { "empty file", "", 0, "English", "Save", "Cut" },
        LanguageCase {
            "one valid line", "\"Save\" \"Sichern\"\n", 1, "Testish", "Sichern", "<empty>" },
        LanguageCase { "blank before the first quote",
            " \"Save\" \"Sichern\"\n\"Cut\" \"Schneiden\"\n", 1, "Testish", "<empty>",
            "Schneiden" },
        LanguageCase { "empty text between quotes", "\"Save\" \"\"\n\"Cut\" \"Schneiden\"\n", 2,
            "Testish", "\n", "Schneiden" },
        LanguageCase {
            "missing closing quote", "\"Save\" \"Sichern\n", 1, "Testish", "Sichern\n", "<empty>" },
        LanguageCase { "trailing remark", "\"Save\" \"Sichern\" -- the File menu's item\n", 1,
            "Testish", "Sichern", "<empty>" },
        LanguageCase { "first text of a key wins",
            "\"Save\" \"Sichern\"\n\"Save\" \"Speichern\"\n\"Cut\" \"Schneiden\"\n", 2, "Testish",
            "Sichern", "Schneiden" },
        LanguageCase { "a file that names itself",
            "\"GUI Language\" \"Deutsch\"\n\"Save\" \"Sichern\"\n", 2, "Deutsch", "Sichern",
            "<empty>" },
        LanguageCase { "binary junk", "\x01\x02\"\xff\xfe\0\"\"", 0, "English", "Save", "Cut" }));

// The fallback is decided key by key, not for the file as a whole: "Keep" comes from the file,
// while "Discard", missing from the same file, comes from the built-in texts.
TEST_F(PreferencesLanguageTest, TextsAddedLaterFallBackToEnglishOnlyWhereTheFileLacksThem)
{
	WriteLanguage("Testish", "\"Save\" \"Sichern\"\n\"Keep\" \"Behalten\"\n");
	auto prefs = MakePreferences();
	Load(*prefs, "Testish");
	const struct {
		const char* key;
		const char* text;
	} cases[] = {
		{ "Save", "Sichern" },
		{ "Keep", "Behalten" },
		// Added after the language was written: the built-in text.
		{ "Discard", "Discard" },
		{ "OK", "OK" },
		// One of the first texts the file should have had.
		{ "Cut", "<empty>" },
		{ "No such key", "<empty>" },
	};
	for (const auto& c : cases)
		EXPECT_STREQ(prefs->GetText(c.key, false), c.text) << c.key;
}

TEST_F(PreferencesLanguageTest, TheSavePanelSpeaksTheLanguageAndEnglishWhereTheFileIsSilent)
{
	WriteLanguage("Testish",
	    "\"Save Panel\" \"Sichern\"\n\"Replace\" \"Ersetzen\"\n"
	    "\"Already Exists\" \"%s gibt es schon.\"\n");
	auto prefs = MakePreferences();
	Load(*prefs, "Testish");
	// FromLanguage takes no argument and looks its texts up through the global gPrefs. The old
	// pointer is put back before the first check, so the global never outlives this test's object.
	Preferences* before = gPrefs;
	gPrefs = prefs.get();
	FilePanelTexts texts = SavePanelTexts::FromLanguage();
	gPrefs = before;
	EXPECT_EQ(texts.title, "Sichern");
	EXPECT_EQ(texts.replace, "Ersetzen");
	// The placeholder comes back unfilled: the texts are formats, not finished messages.
	EXPECT_EQ(texts.alreadyExists, "%s gibt es schon.");
	// Keys the file was written without.
	EXPECT_EQ(texts.parentFolder, "Parent folder");
	EXPECT_EQ(texts.unusableFolder, "The folder \"%s\" cannot be used: %s.");
	EXPECT_EQ(texts.save, "Save");
}

// The name "English" selects the built-in texts even if a file of that name exists. The file holds
// one line, so both the count of 43 and the text "Save" show that it was not opened for its texts.
TEST_F(PreferencesLanguageTest, FileNamedEnglishLoadsTheBuiltInTexts)
{
	WriteLanguage("English", "\"Save\" \"Not read\"\n");
	auto prefs = MakePreferences();
	EXPECT_EQ(Load(*prefs, "English"), "loading: English\n43 language items loaded\n");
	EXPECT_STREQ(prefs->GetText("Save", false), "Save");
	EXPECT_STREQ(prefs->GetText("Save Changes?", false),
	    "Do you want to save changes to the '%s' Person file?");
	std::vector<std::string> names = prefs->LanguageNames();
	// The list does not merge equal names: one entry is the built-in language, the other the file.
	// ASSERT is used because the lines below index the vector.
	ASSERT_EQ(names.size(), 2u);
	EXPECT_EQ(names[0], "English");
	EXPECT_EQ(names[1], "English");
	// The built-in texts and the name once more.
	type_code type = 0;
	// GetInfo by name counts the values stored under that one name, so 2 means a second value in
	// the same field, not a further field.
	int32 count = 0;
	ASSERT_TRUE(prefs->Lock());
	ASSERT_EQ(prefs->fLanguageTable->GetInfo("GUI Language", &type, &count), B_OK);
	prefs->Unlock();
	EXPECT_EQ(count, 2);
}

TEST_F(PreferencesLanguageTest, BuiltInLanguageHasTheFortyThreeTexts)
{
	auto prefs = MakePreferences();
	// The lock is held for as long as the reference into the table and the two name pointers taken
	// from it are in use.
	ASSERT_TRUE(prefs->Lock());
	const BMessage& table = *prefs->fLanguageTable;
	EXPECT_EQ(table.what, FourCC("lang"));
	EXPECT_EQ(table.CountNames(), 43);
	const char* first = nullptr;
	const char* last = nullptr;
	type_code type = 0;
	table.GetInfo(B_STRING_TYPE, 0, &first, &type);
	// Indexes start at 0, so 42 is the forty-third name. The index runs over string fields, so a
	// hit here also shows that all 43 names hold strings.
	table.GetInfo(B_STRING_TYPE, 42, &last, &type);
	EXPECT_STREQ(first, "META:name");
	EXPECT_STREQ(last, "GUI Language");
	prefs->Unlock();
	EXPECT_STREQ(prefs->GetText("META:group", false), "Group");
	EXPECT_STREQ(prefs->GetText("No such key", false), "<empty>");
	EXPECT_STREQ(prefs->GetText(nullptr, false), "<empty>");
}

class UnsafeLanguageNameTest : public PreferencesLanguageTest,
                               public testing::WithParamInterface<const char*> { };

TEST_P(UnsafeLanguageNameTest, IsNeverJoinedToAPath)
{
	// Files that an unsafe name would reach if it were joined to the folder.
	const std::string valid = "\"Save\" \"Escaped\"\n";
	// The decoys hold a valid line so that joining the name to the folder would show up as the
	// text "Escaped" and one loaded item, instead of passing for a missing file. "sub/Inner" has
	// to be refused too, although it stays inside the language folder.
	WriteFile(PeopleFolder() + "/Escaped", valid);
	WriteFile(Root() + "/Escaped", valid);
	WriteLanguage("Inner", valid);
	WriteFile(LanguageFolder() + "/sub/Inner", valid);
	auto prefs = MakePreferences();
	std::string printed = Load(*prefs, GetParam());
	EXPECT_NE(printed.find("not a language file name"), std::string::npos) << printed;
	EXPECT_NE(printed.find("0 language items loaded"), std::string::npos) << printed;
	EXPECT_EQ(prefs->CurrentLanguage(), "English");
	EXPECT_STREQ(prefs->GetText("Save", false), "Save");
}

INSTANTIATE_TEST_SUITE_P(Names, UnsafeLanguageNameTest,
    testing::Values(
        "../Escaped", "../../Escaped", "..", ".", "", "sub/Inner", "/etc/passwd", "Inner/"));

TEST_F(PreferencesLanguageTest, NullNameLoadsTheBuiltInLanguage)
{
	auto prefs = MakePreferences();
	Load(*prefs, "Inner");
	Load(*prefs, nullptr);
	EXPECT_EQ(prefs->CurrentLanguage(), "English");
}

TEST_F(PreferencesLanguageTest, MissingOrSpecialFileLoadsTheBuiltInLanguage)
{
	// mkdir and mkfifo do not create missing parents, so the folders are made from the outside in.
	ASSERT_EQ(mkdir(PeopleFolder().c_str(), 0755), 0);
	ASSERT_EQ(mkdir(LanguageFolder().c_str(), 0755), 0);
	ASSERT_EQ(mkfifo((LanguageFolder() + "/Fifo").c_str(), 0644), 0);
	ASSERT_EQ(mkdir((LanguageFolder() + "/Folder").c_str(), 0755), 0);
	auto prefs = MakePreferences();
	for (const char* name : { "Absent", "Fifo", "Folder" }) {
		// A FIFO must not block the load: run it with a reaper.
		auto printed = std::async(std::launch::async, [&] { return Load(*prefs, name); });
		// Opening a FIFO for reading normally waits for a writer, and none ever comes here. The
		// load therefore runs on its own thread and gets ten seconds.
		ASSERT_EQ(printed.wait_for(std::chrono::seconds(10)), std::future_status::ready) << name;
		// get() returns once this load's capture has ended, so the captures of two rounds cannot
		// overlap. The exact match also shows that a plain name with nothing loadable behind it
		// draws no "not a language file name" line.
		EXPECT_EQ(printed.get(), std::string("loading: ") + name + "\n0 language items loaded\n");
		EXPECT_EQ(prefs->CurrentLanguage(), "English") << name;
	}
}

TEST_F(PreferencesLanguageTest, TextsStayValidAfterAReload)
{
	WriteLanguage("Deutsch", "\"Save\" \"Sichern\"\n");
	auto prefs = MakePreferences();
	Load(*prefs, "Deutsch");
	// The pointer leads into the table of the loaded language, so that table has to survive the
	// change to another language. Callers may then keep a text across a reload.
	const char* before = prefs->GetText("Save", false);
	Load(*prefs, "English");
	Load(*prefs, "Deutsch");
	Load(*prefs, "English");
	EXPECT_STREQ(before, "Sichern");
	EXPECT_STREQ(prefs->GetText("Save", false), "Save");
	// Loading a language again reuses its table.
	Load(*prefs, "Deutsch");
	// EXPECT_EQ on two char pointers compares addresses, not characters. A second table with the
	// same texts would fail here.
	EXPECT_EQ(prefs->GetText("Save", false), before);
}

TEST_F(PreferencesLanguageTest, AttributeFlagChoosesTheFileTypesNames)
{
	WriteLanguage("Deutsch", "\"META:name\" \"Name (de)\"\n\"Save\" \"Sichern\"\n");
	auto prefs = MakePreferences();
	Load(*prefs, "Deutsch");
	const char* publicName = prefs->fMimeNames.GetString("META:name", nullptr);
	ASSERT_NE(publicName, nullptr);

	struct Case {
		bool fromMime;
		bool flag;
		const char* key;
		const char* expected;
	};
	// The file type's names are used only if both the setting and the caller's flag are true; the
	// other three combinations read the language table. With both true there is no fallback:
	// "Save" is no attribute, so it answers "<empty>" although the language has "Sichern".
	const Case cases[]
	    = { { false, false, "META:name", "Name (de)" }, { false, true, "META:name", "Name (de)" },
		      { true, false, "META:name", "Name (de)" }, { true, true, "META:name", publicName },
		      { true, true, "Save", "<empty>" }, { true, false, "Save", "Sichern" } };
	for (const Case& c : cases) {
		prefs->fAttributeNamesFromMime = c.fromMime;
		EXPECT_STREQ(prefs->GetText(c.key, c.flag), c.expected)
		    << c.key << " flag " << c.flag << " from file type " << c.fromMime;
	}
}

TEST_F(PreferencesLanguageTest, FieldNamesServeFieldsZeroToTwelve)
{
	auto prefs = MakePreferences();
	const char* attributes[] = { "META:name", "META:nickname", "META:company", "META:address",
		"META:city", "META:state", "META:zip", "META:country", "META:hphone", "META:wphone",
		"META:fax", "META:email", "META:url" };
	// Both sources are run because GetFieldName has to follow the setting just as GetText does
	// with its flag true. The check against "<empty>" keeps two equally missing texts from
	// counting as a match.
	for (bool fromMime : { false, true }) {
		prefs->fAttributeNamesFromMime = fromMime;
		for (int32 i = 0; i < 13; i++) {
			EXPECT_STREQ(prefs->GetFieldName(i), prefs->GetText(attributes[i], true))
			    << "field " << i << " from file type " << fromMime;
			EXPECT_STRNE(prefs->GetFieldName(i), "<empty>") << "field " << i;
		}
		// 13 is the first index past the names. "META:group" has a text in the table, but no field
		// index leads to it.
		for (int32 index : { 13, -1, 14, 1000, INT32_MIN })
			EXPECT_STREQ(prefs->GetFieldName(index), "<empty>") << "field " << index;
	}
	// The loop ended with the setting true, so this lookup still reads fMimeNames; the next line
	// switches back to the language table.
	EXPECT_STREQ(prefs->GetFieldName(0), prefs->fMimeNames.GetString("META:name"));
	prefs->fAttributeNamesFromMime = false;
	EXPECT_STREQ(prefs->GetFieldName(6), "ZIP");
}

TEST_F(PreferencesLanguageTest, WithoutTheRecordEveryFileTypeLabelIsEmpty)
{
	auto prefs = MakePreferences();
	// An emptied record must not make the lookup fall back to the language: the labels stay
	// "<empty>" until the setting is turned off, and then "Name" is there again.
	prefs->fMimeNames.MakeEmpty();
	prefs->fAttributeNamesFromMime = true;
	for (int32 i = 0; i < 13; i++)
		EXPECT_STREQ(prefs->GetFieldName(i), "<empty>") << "field " << i;
	EXPECT_STREQ(prefs->GetText("META:group", true), "<empty>");
	prefs->fAttributeNamesFromMime = false;
	EXPECT_STREQ(prefs->GetFieldName(0), "Name");
}

TEST_F(PreferencesLanguageTest, LanguageNamesListTheFolder)
{
	auto prefs = MakePreferences();
	testing::internal::CaptureStdout();
	std::vector<std::string> names = prefs->LanguageNames();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "directory does not exist\n");
	EXPECT_EQ(names, std::vector<std::string> { "English" });
	EXPECT_FALSE(prefs->fLanguageFolderExists);

	prefs->CreateLanguageFolder();
	EXPECT_TRUE(prefs->fLanguageFolderExists);
	struct stat info;
	ASSERT_EQ(stat(LanguageFolder().c_str(), &info), 0);
	EXPECT_TRUE(S_ISDIR(info.st_mode));
	WriteLanguage("Deutsch", "");
	WriteLanguage("Nihongo", "");
	testing::internal::CaptureStdout();
	names = prefs->LanguageNames();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "directory exists\n");
	ASSERT_EQ(names.size(), 3u);
	EXPECT_EQ(names[0], "English");
	// A directory is listed in no fixed order, so the file names are sorted before they are
	// compared. The first entry stays out of the sort because the built-in language must come
	// first.
	std::sort(names.begin() + 1, names.end());
	EXPECT_EQ(names[1], "Deutsch");
	EXPECT_EQ(names[2], "Nihongo");
}

TEST_F(PreferencesLanguageTest, LanguageFolderIsNoticedAtStart)
{
	// The temporary object ends with this statement, so the second check reads the flag of a new
	// object whose constructor saw the folder.
	EXPECT_FALSE(MakePreferences()->fLanguageFolderExists);
	WriteLanguage("Deutsch", "");
	EXPECT_TRUE(MakePreferences()->fLanguageFolderExists);
}

TEST_F(PreferencesLanguageTest, LookupsAndReloadsFromManyThreads)
{
	WriteLanguage("Deutsch", "\"Save\" \"Sichern\"\n\"Cut\" \"Schneiden\"\n");
	auto prefs = MakePreferences();
	std::atomic<bool> stop { false };
	std::atomic<int32> wrong { 0 };
	// One capture spans all the loads, and the loader calls LoadLanguage directly: the Load helper
	// would open a second capture inside this one.
	testing::internal::CaptureStdout();
	auto reader = [&] {
		while (!stop) {
			const char* save = prefs->GetText("Save", false);
			// Either language is a right answer while the loader switches; anything else means the
			// text was taken from a table in the middle of a change or already gone.
			if (std::strcmp(save, "Save") != 0 && std::strcmp(save, "Sichern") != 0)
				wrong++;
			std::string current = prefs->CurrentLanguage();
			if (current != "English" && current != "Deutsch")
				wrong++;
			prefs->GetFieldName(3);
		}
	};
	std::vector<std::thread> readers;
	for (int i = 0; i < 4; i++)
		readers.emplace_back(reader);
	auto loader = std::async(std::launch::async, [&] {
		// The remainders by 2 and by 3 repeat together every six rounds and cover all four pairs
		// of language and setting: round 0 is Deutsch with true, 1 English with false, 2 Deutsch
		// with false, 3 English with true.
		for (int i = 0; i < 200; i++) {
			prefs->LoadLanguage(i % 2 == 0 ? "Deutsch" : "English");
			prefs->fAttributeNamesFromMime = i % 3 == 0;
		}
	});
	// Reaper: the loads finish in well under a second; a hang fails.
	bool finished = loader.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
	stop = true;
	// The threads are joined before the ASSERT below can leave the test, since destroying a thread
	// that is still joinable ends the program.
	for (std::thread& thread : readers)
		thread.join();
	testing::internal::GetCapturedStdout();
	ASSERT_TRUE(finished);
	EXPECT_EQ(wrong, 0);
}

} // namespace

namespace {

TEST_F(PreferencesLanguageTest, LanguageMenuListsAndMarksTheCurrentLanguage)
{
	WriteLanguage("Deutsch", "\"Save\" \"Sichern\"\n");
	WriteLanguage("English", "");
	auto prefs = MakePreferences();
	Load(*prefs, "Deutsch");
	testing::internal::CaptureStdout();
	// The caller owns the menu, hence the unique_ptr.
	std::unique_ptr<BPopUpMenu> menu(prefs->LanguageMenu("preference"));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "directory exists\n");
	// Three items: the built-in language first, then one for each of the two files, including the
	// file named "English".
	ASSERT_EQ(menu->CountItems(), 3);
	EXPECT_STREQ(menu->ItemAt(0)->Label(), "English");
	std::vector<std::string> labels;
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenuItem* item = menu->ItemAt(i);
		labels.push_back(item->Label());
		ASSERT_NE(item->Message(), nullptr) << item->Label();
		EXPECT_EQ(item->Message()->what, kMsgLanguageChosen);
		// The chosen language travels in the message as "filename", and it must equal the label.
		EXPECT_STREQ(item->Message()->GetString("filename"), item->Label());
		EXPECT_EQ(item->IsMarked(), labels.back() == "Deutsch") << item->Label();
	}
	std::sort(labels.begin() + 1, labels.end());
	EXPECT_EQ(labels, (std::vector<std::string> { "English", "Deutsch", "English" }));

	// The built-in item, not the file of the same name, is the current one.
	Load(*prefs, "English");
	menu.reset(prefs->LanguageMenu("preference"));
	EXPECT_TRUE(menu->ItemAt(0)->IsMarked());
	// Two items are labelled "English" at this point, so a mark set by label alone could land on
	// the wrong one; the index tells them apart.
	EXPECT_EQ(menu->FindMarkedIndex(), 0);
}

TEST_F(PreferencesLanguageTest, LanguageMenuWithoutTheFolderHoldsTheBuiltInLanguage)
{
	auto prefs = MakePreferences();
	testing::internal::CaptureStdout();
	std::unique_ptr<BPopUpMenu> menu(prefs->LanguageMenu("preference"));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "directory does not exist\n");
	ASSERT_EQ(menu->CountItems(), 1);
	EXPECT_STREQ(menu->ItemAt(0)->Label(), "English");
	EXPECT_TRUE(menu->ItemAt(0)->IsMarked());
}

TEST_F(PreferencesLanguageTest, BuiltInResourcesAreReachedThroughThePreferences)
{
	auto prefs = MakePreferences();
	EXPECT_STREQ(prefs->LoadString("GUI Language"), "English");
	EXPECT_STREQ(prefs->LoadRuzuString(0), "Ruzu wa okkotteiru desu");
	// Bitmaps are handed over to the caller. The width of 15 stands for 16 pixels, since bounds
	// name the first and the last pixel.
	std::unique_ptr<BBitmap> small(prefs->LoadBitmap("Person Small"));
	ASSERT_NE(small, nullptr);
	EXPECT_EQ(small->Bounds().IntegerWidth(), 15);
	std::unique_ptr<BBitmap> mood(prefs->LoadRuzuBitmap(4));
	ASSERT_NE(mood, nullptr);
	EXPECT_EQ(mood->BytesPerRow(), 32);
}

} // namespace
