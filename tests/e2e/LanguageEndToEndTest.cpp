// Switching the interface language in the real program, with real X input:
// Misc > Create Language Folder makes the folder, a language file dropped
// there is chosen in the preferences, and after OK the person window's
// title, menus and width follow the new texts; the settings file names the
// language, so the next start shows it at once.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include <app/Message.h>
#include <interface/Font.h>

#include "EndToEndFixture.h"
#include "TestLanguage.h"
#include "prefs/BuiltInLanguage.h"

namespace {

using namespace e2e;

const char* const kLanguage = "Deutsch";

// The built-in texts with these changed; the file name names the language.
const test_language::Texts kChangedTexts = { { "FileMenu", "Datei" }, { "EditMenu", "Bearbeiten" },
	{ "MiscMenu", "Verschiedenes" }, { "New Person", "Neue Person" },
	{ "Preferences", "Einstellungen..." }, { "META:name", "Vollständiger Name des Menschen" } };

const MenuLabels kTitles = { "File", "Edit", "Misc" };
const MenuLabels kTranslatedTitles = { "Datei", "Bearbeiten", "Verschiedenes" };
const MenuLabels kMiscWithFolderItem
    = { "Preferences...", "About...", nullptr, "Create Language Folder" };
const MenuLabels kMiscItems = { "Preferences...", "About..." };

// The preferences window: its language pop-up sits right of the wider of
// the two labels in the Languages box; OK is below the box.
constexpr float kPopUpRightOfLabels = 35;
constexpr float kPopUpY = 35;
const BPoint kPrefOK(28, 118);

std::string
ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream bytes;
	bytes << in.rdbuf();
	return bytes.str();
}

class LanguageEndToEnd : public EndToEndFixture {
protected:
	std::string PeopleSettings() const { return ConfigFolder() + "/People.zem"; }

	std::string SettingsLanguage() const
	{
		BMessage settings;
		std::string bytes = ReadFile(PeopleSettings() + "/People.zem_settings");
		if (bytes.empty() || settings.Unflatten(bytes) != B_OK)
			return std::string();
		return settings.GetString(kLanguageNameKey, "");
	}

	BPoint LanguagePopUp() const
	{
		float labels = std::max(std::ceil(be_plain_font->StringWidth("User Interface:")),
		    std::ceil(be_plain_font->StringWidth("Attribute Names:")));
		return BPoint(labels + kPopUpRightOfLabels, kPopUpY);
	}
};

TEST_F(LanguageEndToEnd, ALanguageFileChosenInThePreferencesRelabelsTheWindow)
{
	std::string languageFile = test_language::LanguageFileWith(kChangedTexts);
	ASSERT_NE(languageFile.find("\"Save As\""), std::string::npos) << "no built-in texts";

	Start({});
	std::string window = FindWindow("New Person");
	ASSERT_FALSE(window.empty()) << "no person window on " << fXvfb.Display();
	int widthBefore = Geometry(window).width;

	ChooseMenuItem(window, kTitles, 2, kMiscWithFolderItem, 3);
	std::string folder = PeopleSettings() + "/Languages";
	ASSERT_TRUE(WaitUntil([&] { return std::filesystem::is_directory(folder); }))
	    << "Create Language Folder made no folder\n"
	    << ProgramLog();
	std::ofstream(folder + "/" + kLanguage, std::ios::binary) << languageFile;

	ChooseMenuItem(window, kTitles, 2, kMiscItems, 0);
	std::string preferences = FindWindow("Preferences");
	ASSERT_FALSE(preferences.empty()) << "Misc > Preferences opened no window";
	std::string menu = OpenMenu(preferences, LanguagePopUp(), "preference");
	ASSERT_FALSE(menu.empty()) << "the language pop-up did not open";
	ClickMenuItem(menu, { "English", kLanguage }, 1);
	Click(preferences, kPrefOK);

	EXPECT_TRUE(WaitForTitle(window, "Neue Person")) << ProgramLog();
	EXPECT_TRUE(WaitUntil([&] { return Geometry(window).width > widthBefore; }))
	    << "the window did not grow with the longer name label";
	// The bar was laid out again with the new titles: the third one, which
	// keeps its name "Misc", opens where its new text is, right of where
	// the old one ended.
	BRect third = MenuBarItemFrame(kTranslatedTitles, 2);
	ASSERT_GT(third.left, MenuBarItemFrame(kTitles, 2).right);
	std::string misc = OpenMenu(
	    window, BPoint((third.left + third.right) / 2, (third.top + third.bottom) / 2), "Misc");
	EXPECT_FALSE(misc.empty()) << "no menu under the title " << kTranslatedTitles[2];
	Capture(window).SaveScreenshot("e2e-person-window-second-language");
	Key(window, "Escape");

	EXPECT_TRUE(WaitUntil([&] { return SettingsLanguage() == kLanguage; }))
	    << "the settings name " << SettingsLanguage();
	Key(window, "ctrl+q");
	ASSERT_TRUE(WaitForExit()) << "the program did not end by itself";
	EXPECT_EQ(SettingsLanguage(), kLanguage);

	Start({});
	EXPECT_FALSE(FindWindow("Neue Person").empty()) << "the next start forgot the language";
}

} // namespace
