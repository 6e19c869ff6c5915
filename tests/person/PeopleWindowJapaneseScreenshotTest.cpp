// A person window in a second language whose texts are Japanese, drawn
// through the in-memory screen for the screenshots folder: the menu titles,
// the field labels and the title come from the language file, and the
// kanji and kana show as glyphs of a font that has them.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include <interface/Font.h>
#include <interface/MenuBar.h>
#include <interface/MenuItem.h>
#include <interface/StringView.h>

#include "PeopleWindowTestSupport.h"
#include "e2e/TestLanguage.h"
#include "person/PeopleView.h"
#include "person/PeopleWindow.h"
#include "prefs/Preferences.h"

using namespace person_test;

namespace {

// Writes a language file from the table below, loads it, opens a new person window and checks its
// texts and the pixels drawn for them. The language is loaded before the window is created, so the
// window is built with the Japanese texts. A font check comes first, so that a machine lacking the
// glyphs fails with that reason. Texts and frames are collected together inside Locked, and the
// pixels are counted afterwards.
const char* const kLanguage = "日本語";

// The table serves twice: as the content of the language file and as the list of texts the font
// must be able to draw.
const test_language::Texts kJapaneseTexts = { { "FileMenu", "ファイル" }, { "EditMenu", "編集" },
	{ "MiscMenu", "その他" }, { "New Person", "新しい人" }, { "META:name", "名前" },
	{ "META:nickname", "ニックネーム" }, { "META:company", "会社" }, { "META:address", "住所" },
	{ "META:city", "市区町村" }, { "META:state", "都道府県" }, { "META:zip", "郵便番号" },
	{ "META:country", "国" }, { "META:hphone", "自宅電話" }, { "META:wphone", "勤務先電話" },
	{ "META:fax", "ファックス" }, { "META:email", "メール" }, { "META:url", "ホームページ" },
	{ "META:group", "グループ" } };

class PeopleWindowJapaneseScreenshot : public PersonFixture {
protected:
	TestReaper fReaper { 60, "the Japanese screenshot" };
};

TEST_F(PeopleWindowJapaneseScreenshot, LabelsMenusAndTitleShowJapaneseGlyphs)
{
	std::filesystem::create_directories(LanguageFolder());
	// The stream is a temporary that closes at the end of this statement, so the file is complete
	// before it is loaded.
	std::ofstream(LanguageFolder() + "/" + kLanguage, std::ios::binary)
	    << test_language::LanguageFileWith(kJapaneseTexts);
	gPrefs->LoadLanguage(kLanguage);
	ASSERT_EQ(gPrefs->CurrentLanguage(), kLanguage);
	for (const auto& [key, text] : kJapaneseTexts)
		ASSERT_TRUE(be_plain_font->CanDraw(text)) << "no font draws " << text;

	PeopleWindow* window = OpenWindow();
	window->SetField(kFieldName, "山田 花子");
	window->SetField(kFieldCity, "東京");
	window->SetField(kFieldGroup, "友達");
	headless::Flush(window);
	// Setting the name leaves the title alone: it is still the translated "New Person", without a
	// star.
	EXPECT_EQ(Locked(window, [&] { return std::string(window->Title()); }), "新しい人");

	struct Shown {
		std::string text;
		BRect frame;
	};
	std::vector<Shown> shown = Locked(window, [&] {
		std::vector<Shown> all;
		BMenuBar* bar = window->MenuBar();
		for (int32 index = 0; index < bar->CountItems(); index++)
			all.push_back({ bar->ItemAt(index)->Label(), bar->ItemAt(index)->Frame() });
		PeopleView* view = window->View();
		for (int32 index : { kFieldName, kFieldAddress, kFieldFax }) {
			BStringView* label = view->LabelAt(index);
			// The label's frame is in the view's coordinates; the pixels are looked up in the
			// window's, hence the conversion.
			all.push_back({ label->Text(), view->ConvertToParent(label->Frame()) });
		}
		return all;
	});
	// In the order of collection: the menus first, then the three labels.
	const char* expected[] = { "ファイル", "編集", "その他", "名前", "住所", "ファックス" };
	// Must hold before the loop, which uses the same index for both lists.
	ASSERT_EQ(shown.size(), std::size(expected));
	for (size_t index = 0; index < shown.size(); index++) {
		SCOPED_TRACE(expected[index]);
		EXPECT_EQ(shown[index].text, expected[index]);
		int32 ink = test_language::InkIn(
		    shown[index].frame, [&](int32 x, int32 y) { return headless::Pixel(window, x, y); });
		// Shows that something was drawn in the frame, not that the shapes are right; the font
		// check above covers missing glyphs.
		EXPECT_GT(ink, 10) << "no glyphs were drawn there";
	}
	std::string path = std::string(ZEM_BINARY_DIR) + "/screenshots/person-window-japanese.png";
	EXPECT_EQ(headless::SavePNG(window, path), B_OK) << path;
}

} // namespace
