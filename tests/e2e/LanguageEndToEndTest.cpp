// Switching the interface language in the real program, with real X input:
// Misc > Create Language Folder makes the folder, a language file dropped
// there is chosen in the preferences, and after OK the person window's
// title, menus and width follow the new texts; the settings file names the
// language, so the next start shows it at once.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include <app/Message.h>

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
};

TEST_F(LanguageEndToEnd, ALanguageFileChosenInThePreferencesRelabelsTheWindow)
{
	std::string languageFile = test_language::LanguageFileWith(kChangedTexts);
	ASSERT_NE(languageFile.find("\"Save As\""), std::string::npos) << "no built-in texts";

	Start({});
	std::string window = FindWindow("New Person");
	ASSERT_FALSE(window.empty()) << "no person window on " << fXvfb.Display();
	int widthBefore = Geometry(window).width;
	const PersonWindowLayout before = PersonLayout(window);

	ChooseMenuItem(window, 2, "Create Language Folder");
	std::string folder = PeopleSettings() + "/Languages";
	ASSERT_TRUE(WaitUntil([&] { return std::filesystem::is_directory(folder); }))
	    << "Create Language Folder made no folder\n"
	    << Describe();
	std::ofstream(folder + "/" + kLanguage, std::ios::binary) << languageFile;

	ChooseMenuItem(window, 2, "Preferences...");
	std::string preferences = FindWindow("Preferences");
	ASSERT_FALSE(preferences.empty()) << "Misc > Preferences opened no window\n" << Describe();
	const PreferencesWindowLayout prefs = LayOutPreferencesWindow();
	std::string menu = OpenMenu(preferences, Centre(prefs.languageField), prefs.languages.title);
	ASSERT_FALSE(menu.empty()) << "the language pop-up did not open\n" << Describe();
	ClickMenuItem(menu, prefs.languages, kLanguage);
	Click(preferences, Centre(prefs.ok));

	EXPECT_TRUE(WaitForTitle(window, "Neue Person")) << Describe();
	EXPECT_TRUE(WaitUntil([&] { return Geometry(window).width > widthBefore; }))
	    << "the window did not grow with the longer name label";
	// The bar was laid out again with the new titles: the third one, which
	// keeps its name "Misc", opens where its new text is, right of where
	// the old one ended.
	EXPECT_TRUE(WaitUntil([&] { return SettingsLanguage() == kLanguage; }))
	    << "the settings name " << SettingsLanguage();
	const PersonWindowLayout after = PersonLayout(window);
	ASSERT_EQ(after.titles.size(), 3u);
	ASSERT_GT(after.titles[2].left, before.titles[2].right);
	std::string misc = OpenMenu(window, Centre(after.titles[2]), "Misc");
	EXPECT_FALSE(misc.empty()) << "no menu under the title " << after.menus[2].title << "\n"
	                           << Describe();
	Capture(window).SaveScreenshot("e2e-person-window-second-language");
	Key(window, "Escape");

	Key(window, "ctrl+q");
	ASSERT_TRUE(WaitForExit()) << "the program did not end by itself";
	EXPECT_EQ(SettingsLanguage(), kLanguage);

	Start({});
	EXPECT_FALSE(FindWindow("Neue Person").empty()) << "the next start forgot the language";
}

} // namespace
