/*
 * Checks how Preferences keeps its settings between runs: the constructor reads the settings file,
 * and SaveSettings or the destructor writes it. Tests therefore put a file in place before
 * building the object, or close one object and build the next, and then look at the members or at
 * the message read back from disk. StoredSettingsTest alters one good message per case to pin the
 * reading rules, and FailedSaveTest makes storage calls fail to show that a save replaces the file
 * completely or not at all. Output is captured around construction and saving, because problems
 * are reported there as printed lines.
 */
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <app/Message.h>
#include <storage/StorageIO.h>

#include "SettingsFolderFixture.h"
#include "SettingsMessages.h"
#include "icon/PeopleBitmapCreator.h"
#include "prefs/KanjiCheck.h"
#include "prefs/Preferences.h"
#include "prefs/SettingsRecord.h"

namespace {

rgb_color
Colour(uint8 red, uint8 green, uint8 blue)
{
	return rgb_color { red, green, blue, 255 };
}

// A colour set whose three colours all differ from the defaults and from
// each other's sets.
void
SetDistinct(PeopleBitmapCreator* set, int32 seed)
{
	// The seed is the red part of all three colours, while green and blue tell the three apart. It
	// is cut to eight bits, so seeds 256 apart would give equal sets; those used here stay below
	// 110.
	set->SetColours(
	    Colour(uint8(seed), 10, 20), Colour(uint8(seed), 30, 40), Colour(uint8(seed), 50, 60));
}

class PreferencesSettingsTest : public SettingsFolderFixture {
protected:
	// Output is captured even if the caller passes no string, which keeps the start-up lines out
	// of the test's output.
	std::unique_ptr<Preferences> MakePreferences(std::string* printed = nullptr)
	{
		testing::internal::CaptureStdout();
		auto prefs = std::make_unique<Preferences>();
		std::string output = testing::internal::GetCapturedStdout();
		if (printed != nullptr)
			*printed = output;
		return prefs;
	}

	// Returns what the save printed: an empty string means success, and a failure shows as a
	// "SaveSettings(): could not write" line.
	static std::string Save(Preferences& prefs)
	{
		testing::internal::CaptureStdout();
		prefs.SaveSettings();
		return testing::internal::GetCapturedStdout();
	}

	// Ends a Preferences object, which saves, without its lines.
	static void Close(std::unique_ptr<Preferences> prefs)
	{
		testing::internal::CaptureStdout();
		// The object is destroyed here by hand, while the capture is open. Left to the end of the
		// function, the destructor would save and print after the capture had ended.
		prefs.reset();
		testing::internal::GetCapturedStdout();
	}

	// A settings message as a save writes it, with some values off their
	// defaults.
	static BMessage StoredMessage()
	{
		// The values differ from those of a start without a file, so that a field which is not
		// read shows up: fields 2 and 9 are hidden and the names come from the file type. The sets
		// use seeds 100 and up, which the "as saved" case rebuilds with SetDistinct.
		SettingsRecord record;
		record.language = "English";
		record.attributeNamesFromMime = true;
		record.iconVisible = true;
		record.fieldVisibility[2] = false;
		record.fieldVisibility[9] = false;
		for (int32 i = 0; i < kPreviousCount; i++)
			record.previous.push_back(ColourArchive(100 + i));
		BMessage message;
		// EXPECT, not ASSERT: gtest's fatal checks return without a value and so do not compile in
		// a function that returns one.
		EXPECT_EQ(WriteSettingsMessage(record, &message), B_OK);
		return message;
	}

	void WriteSettings(const BMessage& message) const
	{
		std::string bytes;
		ASSERT_EQ(message.Flatten(&bytes), B_OK);
		WriteFile(SettingsFile(), bytes);
	}

	static BMessage ReadSettings(const std::string& path)
	{
		BMessage message;
		EXPECT_EQ(message.Unflatten(ReadFile(path)), B_OK);
		return message;
	}

	static bool HasDefaultColours(const PeopleBitmapCreator& set)
	{
		PeopleBitmapCreator defaults;
		// Equal colours alone would not tell an untouched set from one that was given the default
		// colours along with an icon, so the icon is checked too.
		return set.equals(&defaults) && !set.HaveIcon();
	}

	static bool HasColoursOf(const PeopleBitmapCreator& set, int32 seed)
	{
		PeopleBitmapCreator expected;
		SetDistinct(&expected, seed);
		return set.equals(&expected);
	}

	// Lists hidden files as well, so a temporary file left behind by a save shows up in the
	// comparison. The names are sorted because directory order is not fixed.
	std::vector<std::string> FolderEntries() const
	{
		std::vector<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator(PeopleFolder()))
			names.push_back(entry.path().filename().string());
		std::sort(names.begin(), names.end());
		return names;
	}
};

TEST_F(PreferencesSettingsTest, FirstStartShowsEverythingAndTheFirstSaveCreatesTheFile)
{
	std::string printed;
	auto prefs = MakePreferences(&printed);
	// A missing file is the normal first start and must not be reported as a loading problem.
	EXPECT_EQ(printed.find("LoadSettings()"), std::string::npos) << printed;
	EXPECT_FALSE(prefs->fSettingsLoaded);
	for (int32 i = 0; i < kFieldCount; i++)
		EXPECT_TRUE(prefs->fFieldVisibility[i]) << "field " << i;
	EXPECT_TRUE(prefs->fIconVisible);
	EXPECT_FALSE(prefs->fAttributeNamesFromMime);
	EXPECT_EQ(prefs->CurrentLanguage(), "English");
	EXPECT_STREQ(prefs->GetFieldName(0), "Name");
	for (int32 i = 0; i < kPreviousCount; i++)
		EXPECT_TRUE(HasDefaultColours(*prefs->fPrevious[i])) << "entry " << i;
	EXPECT_FALSE(std::filesystem::exists(PeopleFolder()));

	EXPECT_EQ(Save(*prefs), "");
	BMessage saved = ReadSettings(SettingsFile());
	EXPECT_EQ(saved.what, 0u);
	EXPECT_STREQ(saved.GetString("GUI Language"), "English");
	EXPECT_TRUE(saved.GetBool("icon_visible"));
	// The flag tells whether settings were read at the start, not whether a file exists, so a
	// successful save leaves it false.
	EXPECT_FALSE(prefs->fSettingsLoaded);
	EXPECT_EQ(FolderEntries(), std::vector<std::string> { "People.zem_settings" });
}

TEST_F(PreferencesSettingsTest, SavedSettingsComeBackAtTheNextStart)
{
	// The language file must still be there at the second start, as a stored language without a
	// file falls back to English.
	WriteFile(LanguageFolder() + "/Deutsch", "\"Save\" \"Sichern\"\n");
	auto prefs = MakePreferences();
	testing::internal::CaptureStdout();
	prefs->LoadLanguage("Deutsch");
	testing::internal::GetCapturedStdout();
	prefs->fFieldVisibility[4] = false;
	prefs->fIconVisible = false;
	prefs->fAttributeNamesFromMime = true;
	SetDistinct(prefs->fPrevious[7].get(), 77);
	// The old object has to be closed before the next is built. Assigning directly would run the
	// new constructor first, and it would read the file before the old object had saved.
	Close(std::move(prefs));

	prefs = MakePreferences();
	EXPECT_TRUE(prefs->fSettingsLoaded);
	EXPECT_EQ(prefs->CurrentLanguage(), "Deutsch");
	EXPECT_STREQ(prefs->GetText("Save", false), "Sichern");
	for (int32 i = 0; i < kFieldCount; i++)
		EXPECT_EQ(prefs->fFieldVisibility[i], i != 4) << "field " << i;
	EXPECT_FALSE(prefs->fIconVisible);
	EXPECT_TRUE(prefs->fAttributeNamesFromMime);
	EXPECT_TRUE(HasColoursOf(*prefs->fPrevious[7], 77));
	EXPECT_TRUE(HasDefaultColours(*prefs->fPrevious[6]));
}

TEST_F(PreferencesSettingsTest, SavedFileHoldsTheFiveFieldsInOrder)
{
	Close(MakePreferences());
	BMessage saved = ReadSettings(SettingsFile());
	const char* names[] = { "GUI Language", "attribute_names_from_mime", "icon_visible",
		"field_visibility", "previous" };
	const int32 counts[] = { 1, 1, 1, 14, 10 };
	ASSERT_EQ(saved.CountNames(), 5);
	for (int32 i = 0; i < 5; i++) {
		const char* name = nullptr;
		type_code type = 0;
		int32 count = 0;
		// With B_ANY_TYPE the index runs over the fields of every type, so the position checks the
		// order in which they were written.
		ASSERT_EQ(saved.GetInfo(B_ANY_TYPE, i, &name, &type, &count), B_OK);
		EXPECT_STREQ(name, names[i]);
		EXPECT_EQ(count, counts[i]) << name;
	}
	BMessage first;
	ASSERT_EQ(saved.FindMessage("previous", 0, &first), B_OK);
	// Archives carry their class name under "class", which is how an archived object is recognised
	// when it is created again.
	EXPECT_STREQ(first.GetString("class"), "PeopleBitmapCreator");
}

// One way to alter a good settings message before it is written, and the state expected in the
// Preferences built from it.
struct StoredCase {
	const char* what;
	std::function<void(BMessage*)> change;
	std::function<void(const Preferences&)> check;
};

void
PrintTo(const StoredCase& c, std::ostream* out)
{
	*out << c.what;
}

class StoredSettingsTest : public PreferencesSettingsTest,
                           public testing::WithParamInterface<StoredCase> { };

TEST_P(StoredSettingsTest, AppliesTheReadingRules)
{
	BMessage message = StoredMessage();
	GetParam().change(&message);
	WriteSettings(message);
	auto prefs = MakePreferences();
	// True for every case, even the empty message: a file that can be parsed counts as loaded, and
	// what it lacks is settled field by field.
	EXPECT_TRUE(prefs->fSettingsLoaded);
	GetParam().check(*prefs);
}

void
ExpectAllFieldsShown(const Preferences& prefs)
{
	for (int32 i = 0; i < kFieldCount; i++)
		EXPECT_TRUE(prefs.fFieldVisibility[i]) << "field " << i;
}

void
ExpectDefaultColourSets(const Preferences& prefs)
{
	PeopleBitmapCreator defaults;
	for (int32 i = 0; i < kPreviousCount; i++)
		EXPECT_TRUE(prefs.fPrevious[i]->equals(&defaults)) << "entry " << i;
}

// Lists are taken whole or not at all. Thirteen false values hide nothing, since 14 are required,
// whereas fourteen false values hide every field; 9 or 11 colour sets leave all ten at their
// defaults. A missing "icon_visible" reads as false, although a start without any file shows the
// icon, so the empty message gives a hidden icon but visible fields.
INSTANTIATE_TEST_SUITE_P(Files, StoredSettingsTest,
    testing::Values(StoredCase { "as saved", [](BMessage*) {},
                        [](const Preferences& p) {
	                        for (int32 i = 0; i < kFieldCount; i++)
		                        EXPECT_EQ(p.fFieldVisibility[i], i != 2 && i != 9) << "field " << i;
	                        EXPECT_TRUE(p.fIconVisible);
	                        EXPECT_TRUE(p.fAttributeNamesFromMime);
	                        for (int32 i = 0; i < kPreviousCount; i++) {
		                        PeopleBitmapCreator expected;
		                        SetDistinct(&expected, 100 + i);
		                        EXPECT_TRUE(p.fPrevious[i]->equals(&expected)) << "entry " << i;
		                        EXPECT_TRUE(p.fPrevious[i]->HaveIcon()) << "entry " << i;
	                        }
                        } },
        StoredCase { "13 visibility values", [](BMessage* m) { ReplaceVisibility(m, 13, false); },
            ExpectAllFieldsShown },
        StoredCase { "14 visibility values all false",
            [](BMessage* m) { ReplaceVisibility(m, 14, false); },
            [](const Preferences& p) {
	            for (int32 i = 0; i < kFieldCount; i++)
		            EXPECT_FALSE(p.fFieldVisibility[i]) << "field " << i;
            } },
        StoredCase { "no icon_visible", [](BMessage* m) { m->RemoveName("icon_visible"); },
            [](const Preferences& p) { EXPECT_FALSE(p.fIconVisible); } },
        StoredCase { "9 previous sets", [](BMessage* m) { ReplacePrevious(m, 9); },
            ExpectDefaultColourSets },
        StoredCase { "11 previous sets", [](BMessage* m) { ReplacePrevious(m, 11); },
            ExpectDefaultColourSets },
        StoredCase { "no GUI Language", [](BMessage* m) { m->RemoveName("GUI Language"); },
            [](const Preferences& p) { EXPECT_EQ(p.CurrentLanguage(), "English"); } },
        StoredCase { "a language that is not there",
            [](BMessage* m) { m->ReplaceString("GUI Language", "Klingon"); },
            [](const Preferences& p) { EXPECT_EQ(p.CurrentLanguage(), "English"); } },
        StoredCase { "empty message", [](BMessage* m) { m->MakeEmpty(); },
            [](const Preferences& p) {
	            ExpectAllFieldsShown(p);
	            ExpectDefaultColourSets(p);
	            EXPECT_FALSE(p.fIconVisible);
	            EXPECT_FALSE(p.fAttributeNamesFromMime);
            } }));

TEST_F(PreferencesSettingsTest, SettingsWithoutALanguageSayTrulyWhatIsLoaded)
{
	BMessage message = StoredMessage();
	message.RemoveName("GUI Language");
	WriteSettings(message);
	std::string printed;
	auto prefs = MakePreferences(&printed);
	// An empty name handed to the loader would be refused with this message, so a missing language
	// has to be turned into "English" before loading.
	EXPECT_EQ(printed.find("not a language file name"), std::string::npos) << printed;
	EXPECT_NE(printed.find("loading: English\n"), std::string::npos) << printed;
	EXPECT_EQ(prefs->CurrentLanguage(), "English");
}

TEST_F(PreferencesSettingsTest, FileOfRandomBytesStartsWithDefaultsAndIsReplaced)
{
	std::string junk;
	uint32 state = 12345;
	for (int i = 0; i < 700; i++) {
		// The fixed seed and the wrapping 32-bit arithmetic give the same 700 bytes on each run.
		// Bits 16 to 23 are used because the lowest bits of such a generator repeat after a few
		// steps.
		state = state * 1103515245 + 12345;
		junk.push_back(char(state >> 16));
	}
	WriteFile(SettingsFile(), junk);
	std::string printed;
	auto prefs = MakePreferences(&printed);
	size_t at = printed.find("LoadSettings(): ");
	ASSERT_NE(at, std::string::npos) << printed;
	// "LoadSettings(): " is 16 characters long, so a line end further on means that some reason
	// was printed after it.
	EXPECT_GT(printed.find('\n', at), at + 16) << "the reason follows";
	EXPECT_FALSE(prefs->fSettingsLoaded);
	// A file that cannot be parsed is treated like no file at all: the icon is visible, unlike
	// after an empty but readable message.
	EXPECT_TRUE(prefs->fIconVisible);
	ExpectAllFieldsShown(*prefs);
	ExpectDefaultColourSets(*prefs);
	EXPECT_EQ(prefs->CurrentLanguage(), "English");

	EXPECT_EQ(Save(*prefs), "");
	BMessage saved = ReadSettings(SettingsFile());
	EXPECT_EQ(saved.CountNames(), 5);
}

TEST_F(PreferencesSettingsTest, SettingsPathThatIsAFolderIsReported)
{
	// Creating "inner" turns the settings path itself into a folder with something in it, so
	// neither reading it nor putting a file in its place can succeed.
	ASSERT_TRUE(std::filesystem::create_directories(SettingsFile() + "/inner"));
	std::string printed;
	auto prefs = MakePreferences(&printed);
	EXPECT_NE(printed.find("LoadSettings(): "), std::string::npos) << printed;
	EXPECT_FALSE(prefs->fSettingsLoaded);
	std::string saving = Save(*prefs);
	EXPECT_NE(saving.find("SaveSettings(): could not write"), std::string::npos) << saving;
	// The failed save must leave the folder and its contents alone, and the next check shows that
	// it leaves no temporary file either.
	EXPECT_TRUE(std::filesystem::is_directory(SettingsFile() + "/inner"));
	EXPECT_EQ(FolderEntries(), std::vector<std::string> { "People.zem_settings" });
}

// The storage call that is made to fail, and the errno value it fails with.
struct FaultCase {
	const char* what;
	uint32 call;
	int error;
};

void
PrintTo(const FaultCase& c, std::ostream* out)
{
	*out << c.what;
}

class FailedSaveTest : public PreferencesSettingsTest,
                       public testing::WithParamInterface<FaultCase> { };

TEST_P(FailedSaveTest, KeepsTheOldFileWhole)
{
	auto prefs = MakePreferences();
	EXPECT_EQ(Save(*prefs), "");
	const std::string before = ReadFile(SettingsFile());
	ASSERT_FALSE(before.empty());
	// The state is changed after the first save so that a new file would differ from the old one;
	// otherwise the byte comparison below could not notice a replacement.
	prefs->fIconVisible = false;
	SetDistinct(prefs->fPrevious[0].get(), 5);

	std::string printed;
	{
		// The fault lasts for this block, so the later save runs with working storage. The count
		// of failed calls proves that the save really ran into the fault.
		StorageFault fault(GetParam().call, 1, GetParam().error, -1);
		printed = Save(*prefs);
		EXPECT_GT(fault.Failed(), 0);
	}
	EXPECT_NE(printed.find("SaveSettings(): could not write"), std::string::npos) << printed;
	EXPECT_NE(printed.find(strerror(GetParam().error)), std::string::npos) << printed;
	EXPECT_EQ(ReadFile(SettingsFile()), before);
	EXPECT_EQ(FolderEntries(), std::vector<std::string> { "People.zem_settings" });

	// With the disk back the next save goes through.
	EXPECT_EQ(Save(*prefs), "");
	// The default passed is true, so the check fails both if the field is missing and if the
	// change made before the failed save was lost.
	EXPECT_FALSE(ReadSettings(SettingsFile()).GetBool("icon_visible", true));
}

// The cases follow a save through its steps: opening the temporary file, writing, flushing,
// closing and renaming. A late error at close counts as much as one at write, since the old file
// must not be replaced until the new one is complete.
INSTANTIATE_TEST_SUITE_P(Faults, FailedSaveTest,
    testing::Values(FaultCase { "full disk on write", kCallWrite, ENOSPC },
        FaultCase { "quota on write", kCallWrite, EDQUOT },
        FaultCase { "flush fails", kCallFsync, EIO },
        FaultCase { "close fails", kCallClose, ENOSPC },
        FaultCase { "rename fails", kCallRename, EIO },
        FaultCase { "no temporary file", kCallOpen, EACCES }));

TEST_F(PreferencesSettingsTest, TemporaryFilesOfACrashAreRemovedAtTheNextSave)
{
	// Leftovers are recognised by the prefix ".People.zem_settings.tmp-", even with nothing after
	// it, while "notes" lacks it and must stay.
	WriteFile(PeopleFolder() + "/.People.zem_settings.tmp-123-0", "half a file");
	WriteFile(PeopleFolder() + "/.People.zem_settings.tmp-", "");
	WriteFile(PeopleFolder() + "/notes", "mine");
	auto prefs = MakePreferences();
	EXPECT_EQ(Save(*prefs), "");
	// Sorting goes by byte value, which puts the capital "P" before the small "n".
	EXPECT_EQ(FolderEntries(), (std::vector<std::string> { "People.zem_settings", "notes" }));
	EXPECT_EQ(ReadFile(PeopleFolder() + "/notes"), "mine");
}

} // namespace

namespace {

TEST_F(PreferencesSettingsTest, KanjiAnswerIsTheFontsCheckUntilATestFixesIt)
{
	std::unique_ptr<Preferences> prefs = MakePreferences();
	EXPECT_EQ(prefs->KanjiAvailable(), FontsCoverKanji(be_plain_font, be_bold_font));
	// The opposite of the real answer is set, so the next check cannot pass just because the fonts
	// happen to agree with it.
	bool fixed = !prefs->KanjiAvailable();
	prefs->SetKanjiAvailable(fixed);
	EXPECT_EQ(prefs->KanjiAvailable(), fixed);
	Close(std::move(prefs));

	// Fixed before the first question, the check never overrides it.
	prefs = MakePreferences();
	prefs->SetKanjiAvailable(!FontsCoverKanji(be_plain_font, be_bold_font));
	EXPECT_EQ(prefs->KanjiAvailable(), !FontsCoverKanji(be_plain_font, be_bold_font));
	Close(std::move(prefs));
}

} // namespace
