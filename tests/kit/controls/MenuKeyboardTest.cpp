// Menus by keyboard alone: F10, Alt with a title's letter, the arrows,
// Enter and Escape, scripted into a window with a menu bar and a text field.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include <interface/Menu.h>
#include <interface/MenuBar.h>
#include <interface/MenuItem.h>
#include <interface/MenuWindow.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>
#include <server/HeadlessBackend.h>

#include "ControlsTestSupport.h"

using namespace controls_test;

namespace {

constexpr uint32 kMsgNew = FourCC("kNEW");
constexpr uint32 kMsgSave = FourCC("kSAV");
constexpr uint32 kMsgCopy = FourCC("kCOP");
constexpr uint32 kMsgAbout = FourCC("kABO");

const char kF10[] = { char(B_FUNCTION_KEY), 0 };
const char kDown[] = { B_DOWN_ARROW, 0 };
const char kRight[] = { B_RIGHT_ARROW, 0 };
const char kLeft[] = { B_LEFT_ARROW, 0 };
const char kEnter[] = { B_ENTER, 0 };
const char kEscape[] = { B_ESCAPE, 0 };

struct AccessCase {
	std::vector<const char*> titles;
	char letter;
	int32 expected;
};

std::ostream&
operator<<(std::ostream& out, const AccessCase& c)
{
	out << "Alt+" << c.letter << " over";
	for (const char* title : c.titles)
		out << " \"" << title << '"';
	return out;
}

class MenuAccessLetter : public testing::TestWithParam<AccessCase> { };

TEST_P(MenuAccessLetter, EachTitleAnswersToItsFirstFreeLetter)
{
	const AccessCase& c = GetParam();
	BMenuBar bar(BRect(0, 0, 300, 20), "bar");
	for (const char* title : c.titles)
		bar.AddItem(new BMenu(title));
	EXPECT_EQ(bar.IndexForAccessLetter(c.letter), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, MenuAccessLetter,
    testing::Values(AccessCase { { "File", "Edit", "Misc" }, 'f', 0 },
        AccessCase { { "File", "Edit", "Misc" }, 'M', 2 },
        AccessCase { { "File", "Edit", "Misc" }, 'x', -1 },
        // A shared first letter: the later title takes its next free one.
        AccessCase { { "File", "Format", "Fun" }, 'o', 1 },
        AccessCase { { "File", "Format", "Fun" }, 'u', 2 },
        AccessCase { { "File", "Format", "Fun" }, 'i', -1 },
        // Non-ASCII letters are passed over; the first plain one counts.
        AccessCase { { "\xC3\x89"
                       "dition",
                         "Datei" },
            'd', 0 },
        AccessCase { { "\xC3\x89"
                       "dition",
                         "Datei" },
            'a', 1 },
        AccessCase { { "\xE7\xB7\xA8\xE9\x9B\x86" }, 'a', -1 }));

class MenuKeyboardTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_NE(headless::Start(), nullptr);
		fWindow = new TestWindow();
		fBar = new BMenuBar(fWindow->Bounds(), "Main_MenuBar");
		BMenu* file = new BMenu("File");
		file->AddItem(new BMenuItem("New", new BMessage(kMsgNew)));
		file->AddItem(new BMenuItem("Save", new BMessage(kMsgSave)));
		fBar->AddItem(file);
		BMenu* edit = new BMenu("Edit");
		edit->AddItem(new BMenuItem("Copy", new BMessage(kMsgCopy)));
		fBar->AddItem(edit);
		BMenu* help = new BMenu("Help");
		help->AddItem(new BMenuItem("About", new BMessage(kMsgAbout)));
		fBar->AddItem(help);
		fWindow->AddChild(fBar);
		fField = new BTextControl(BRect(10, 60, 250, 76), "field", "Name", "ab", nullptr);
		fWindow->AddChild(fField);
		fField->MakeFocus(true);
		fWindow->Show();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	void TearDown() override { headless::Quit(fWindow); }

	void PressF10()
	{
		headless::Start()->InjectKey(headless::Surface(fWindow), kF10, 0, B_F10_KEY), Settle();
	}

	// What the key did in the bar's window. The menu window it forwarded
	// to may be closing, so it is not waited on here: HighlightedItem waits
	// on a menu that stays open, WaitClosed on the bar.
	void Settle()
	{
		headless::Flush(fWindow);
		headless::Flush(fWindow);
	}

	void Press(const char* bytes, uint32 modifiers = 0)
	{
		Key(fWindow, bytes, modifiers);
		Settle();
	}

	BWindow* MenuWindowNow()
	{
		return Locked(fWindow, [&] { return fBar->OpenMenuWindow(); });
	}

	// The open menu's title index, or -1 when none is open.
	int32 OpenTitle()
	{
		return Locked(fWindow, [&] { return fBar->IsMenuOpen() ? fBar->HighlightedIndex() : -1; });
	}

	// The highlighted item of the open menu, as its window shows it.
	int32 HighlightedItem()
	{
		BWindow* menu = MenuWindowNow();
		if (menu == nullptr)
			return -2;
		headless::Flush(menu);
		return Locked(menu,
		    [&] { return static_cast<MenuWindow*>(menu)->DisplayMenu()->HighlightedIndex(); });
	}

	void WaitClosed()
	{
		EXPECT_TRUE(
		    WaitUntil([&] { return !Locked(fWindow, [&] { return fBar->IsMenuOpen(); }); }));
		headless::Flush(fWindow);
		headless::Flush(fWindow);
	}

	std::string FieldText()
	{
		return Locked(fWindow, [&] { return std::string(fField->Text()); });
	}

	bool FieldHasFocus()
	{
		return Locked(fWindow, [&] { return fField->TextView()->IsFocus(); });
	}

	TestReaper fReaper { 30, "a menu keyboard test" };
	TestWindow* fWindow = nullptr;
	BMenuBar* fBar = nullptr;
	BTextControl* fField = nullptr;
};

TEST_F(MenuKeyboardTest, F10OpensTheFirstMenuAtItsFirstItemAndEnterChoosesIt)
{
	PressF10();
	EXPECT_EQ(OpenTitle(), 0);
	EXPECT_EQ(HighlightedItem(), 0);
	EXPECT_EQ(fWindow->menusBeginning.load(), 1);
	Press(kDown);
	EXPECT_EQ(HighlightedItem(), 1);
	Press(kEnter);
	WaitClosed();
	EXPECT_EQ(fWindow->log.Count(kMsgSave, 1), 1);
	EXPECT_EQ(fWindow->log.Count(kMsgNew), 0);
	// The field that had the focus has it back.
	EXPECT_TRUE(FieldHasFocus());
}

TEST_F(MenuKeyboardTest, F10AgainAndEscapeClose)
{
	PressF10();
	ASSERT_EQ(OpenTitle(), 0);
	PressF10();
	WaitClosed();
	EXPECT_EQ(OpenTitle(), -1);
	PressF10();
	ASSERT_EQ(OpenTitle(), 0);
	Press(kEscape);
	WaitClosed();
	EXPECT_EQ(OpenTitle(), -1);
	EXPECT_TRUE(FieldHasFocus());
	EXPECT_EQ(fWindow->log.Count(kMsgNew) + fWindow->log.Count(kMsgSave), 0);
}

TEST_F(MenuKeyboardTest, SideArrowsMoveBetweenMenusAndWrap)
{
	PressF10();
	Press(kRight);
	EXPECT_EQ(OpenTitle(), 1);
	EXPECT_EQ(HighlightedItem(), 0);
	Press(kRight);
	EXPECT_EQ(OpenTitle(), 2);
	Press(kRight);
	EXPECT_EQ(OpenTitle(), 0);
	Press(kLeft);
	EXPECT_EQ(OpenTitle(), 2);
	Press(kEnter);
	WaitClosed();
	EXPECT_EQ(fWindow->log.Count(kMsgAbout, 1), 1);
}

TEST_F(MenuKeyboardTest, AltWithATitlesLetterOpensItsMenuAndNeverTypes)
{
	Press("e", B_OPTION_KEY);
	EXPECT_EQ(OpenTitle(), 1);
	// Another title's letter while a menu is open moves there.
	Press("h", B_OPTION_KEY);
	EXPECT_EQ(OpenTitle(), 2);
	Press(kEscape);
	WaitClosed();
	// A letter no title answers to opens nothing and types nothing.
	Press("z", B_OPTION_KEY);
	EXPECT_EQ(OpenTitle(), -1);
	EXPECT_EQ(FieldText(), "ab");
	// Without Alt the letter types.
	Press("z");
	EXPECT_EQ(FieldText(), "abz");
}

TEST_F(MenuKeyboardTest, KeysThatReachTheMenuWindowItselfStillMoveBetweenMenus)
{
	// Some window managers hand the input focus to a menu as it appears.
	PressF10();
	BWindow* menu = MenuWindowNow();
	ASSERT_NE(menu, nullptr);
	headless::Flush(menu);
	// The bar closes this menu in answer, so nothing waits on it.
	headless::Start()->InjectKey(headless::Surface(menu), kRight);
	EXPECT_TRUE(WaitUntil([&] { return OpenTitle() == 1; }));
	BWindow* edit = MenuWindowNow();
	ASSERT_NE(edit, nullptr);
	headless::Flush(edit);
	headless::Start()->InjectKey(headless::Surface(edit), "f", B_OPTION_KEY);
	EXPECT_TRUE(WaitUntil([&] { return OpenTitle() == 0; }));
	Press(kEscape);
	WaitClosed();
}

// Alt held alone underlines the letter that opens each menu, in one row
// under the letter alone; letting go, adding Ctrl, or leaving the window
// takes the lines away again.
TEST_F(MenuKeyboardTest, HoldingAltUnderlinesEachTitlesAccessLetter)
{
	HeadlessBackend* backend = headless::Start();
	int32 surface = headless::Surface(fWindow);
	int32 width = 0, height = 0;
	std::vector<uint32> plain = backend->Pixels(surface, &width, &height);
	std::vector<BRect> titles = Locked(fWindow, [&] {
		std::vector<BRect> frames;
		for (int32 i = 0; i < fBar->CountItems(); i++)
			frames.push_back(fBar->ConvertToParent(fBar->ItemAt(i)->Frame()));
		return frames;
	});
	auto hold = [&](uint32 modifiers) {
		backend->InjectModifiers(surface, modifiers);
		Settle();
		return backend->Pixels(surface, &width, &height);
	};

	std::vector<uint32> held = hold(B_OPTION_KEY | B_LEFT_OPTION_KEY);
	// Changed pixels by row, each as runs of x.
	std::map<int32, std::vector<std::pair<int32, int32>>> runs;
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			if (held[size_t(y) * width + x] == plain[size_t(y) * width + x])
				continue;
			auto& row = runs[y];
			if (!row.empty() && row.back().second == x - 1)
				row.back().second = x;
			else
				row.emplace_back(x, x);
		}
	}
	ASSERT_EQ(runs.size(), 1u) << "the lines are not one row";
	const auto& row = runs.begin()->second;
	ASSERT_EQ(row.size(), titles.size()) << "not one line per title";
	for (size_t i = 0; i < row.size(); i++) {
		SCOPED_TRACE("title " + std::to_string(i));
		// Each title's letter is its first: the line starts where the label
		// does, and is as wide as one letter.
		EXPECT_EQ(row[i].first, int32(titles[i].left) + 8);
		EXPECT_GE(row[i].second - row[i].first, 3);
		EXPECT_LE(row[i].second - row[i].first, 10);
		EXPECT_GT(runs.begin()->first, int32(titles[i].top));
		EXPECT_LT(runs.begin()->first, int32(titles[i].bottom));
	}

	SaveScreenshot(fWindow, "menu-access-letters");
	EXPECT_TRUE(hold(0) == plain) << "letting go of Alt left lines behind";
	EXPECT_TRUE(hold(B_OPTION_KEY | B_COMMAND_KEY | B_CONTROL_KEY) == plain)
	    << "Ctrl+Alt is a shortcut, not a look at the letters";
	EXPECT_TRUE(hold(B_OPTION_KEY | B_LEFT_OPTION_KEY) == held);
	// The field shows the lost focus too: only the lines' row is compared.
	backend->InjectActivated(surface, false);
	Settle();
	std::vector<uint32> away = backend->Pixels(surface, &width, &height);
	int32 y = runs.begin()->first;
	for (const auto& [left, right] : row) {
		for (int32 x = left; x <= right; x++)
			EXPECT_EQ(away[size_t(y) * width + x], plain[size_t(y) * width + x])
			    << "the line stayed at " << x << "," << y << " after the window lost the focus";
	}
}

} // namespace
