// Menus: the item model, shortcuts through the key menu bar, MenusBeginning
// before anything opens or fires, and picking items with the pointer and
// the keys in the menu's own window.
#include <cstring>
#include <gtest/gtest.h>

#include <interface/Menu.h>
#include <interface/MenuBar.h>
#include <interface/MenuField.h>
#include <interface/MenuItem.h>
#include <interface/MenuWindow.h>
#include <interface/PopUpMenu.h>
#include <server/DisplayServer.h>

#include "ControlsTestSupport.h"

using namespace controls_test;

namespace {

// A test tells which item fired by counting these codes in the log of the window or recorder that
// received the message. Items that share kMsgChoice can't be told apart that way, so those tests
// look at the mark and the label instead.
constexpr uint32 kMsgNew = FourCC("mNEW");
constexpr uint32 kMsgSave = FourCC("mSAV");
constexpr uint32 kMsgQuit = FourCC("mQUI");
constexpr uint32 kMsgOther = FourCC("mOTH");
constexpr uint32 kMsgChoice = FourCC("mCHO");
// The two bits go together in every injected Ctrl shortcut. The items themselves name only what
// comes on top, such as B_SHIFT_KEY.
const uint32 kCtrl = B_COMMAND_KEY | B_CONTROL_KEY;

// A click into an open menu's window, at a screen point. Nothing waits on
// the menu window afterwards: choosing an item ends it.
void
ClickMenu(BWindow* menuWindow, BPoint screen)
{
	HeadlessBackend* backend = headless::Start();
	int32 surface = headless::Surface(menuWindow);
	// Injected pointer events take window coordinates, so the window's corner is subtracted:
	// screen point (130, 150) over a window at (100, 120) becomes (30, 30). This is read before
	// the click, while the window surely still exists.
	BPoint where = screen - Locked(menuWindow, [&] { return menuWindow->Frame().LeftTop(); });
	backend->InjectMouseMoved(surface, where);
	backend->InjectMouseDown(surface, where);
	backend->InjectMouseUp(surface, where);
}

TEST(MenuModel, AddRemoveFindAndIndex)
{
	BMenu menu("File");
	BMenuItem* a = new BMenuItem("Alpha", new BMessage(kMsgNew));
	BMenuItem* c = new BMenuItem("Gamma", new BMessage(kMsgQuit));
	menu.AddItem(a);
	menu.AddItem(c);
	BMenuItem* b = new BMenuItem("Beta", new BMessage(kMsgSave));
	menu.AddItem(b, 1);
	BMenu* sub = new BMenu("More");
	sub->AddItem(new BMenuItem("Deep", new BMessage(kMsgOther)));
	// Inserting at 0 shifts the rest up: More 0, Alpha 1, Beta 2, Gamma 3, and the separator added
	// next is 4. The checks below rely on these indices.
	menu.AddItem(sub, 0);
	menu.AddSeparatorItem();

	ASSERT_EQ(menu.CountItems(), 5);
	EXPECT_EQ(menu.SubmenuAt(0), sub);
	EXPECT_STREQ(menu.ItemAt(0)->Label(), "More");
	EXPECT_EQ(menu.ItemAt(2), b);
	EXPECT_EQ(menu.IndexOf(c), 3);
	EXPECT_EQ(menu.IndexOf(sub), 0);
	EXPECT_TRUE(menu.ItemAt(4)->IsSeparator());
	EXPECT_EQ(menu.FindItem("Beta"), b);
	EXPECT_EQ(menu.FindItem(kMsgQuit), c);
	// The search by message code goes down into submenus: Deep is an item of More, not of the menu
	// asked.
	EXPECT_STREQ(menu.FindItem(kMsgOther)->Label(), "Deep");
	EXPECT_EQ(menu.FindItem("Nothing"), nullptr);
	EXPECT_EQ(sub->Superitem(), menu.ItemAt(0));
	EXPECT_EQ(sub->Supermenu(), &menu);

	// Removing hands the item back without deleting it, so the test deletes it once it has seen
	// that the item no longer names a menu.
	BMenuItem* removed = menu.RemoveItem(int32(2));
	EXPECT_EQ(removed, b);
	EXPECT_EQ(removed->Menu(), nullptr);
	delete removed;
	EXPECT_TRUE(menu.RemoveItem(c));
	delete c;
	// An index past the end gives null and changes nothing: of the five items, two were removed,
	// leaving More, Alpha and the separator.
	EXPECT_EQ(menu.RemoveItem(int32(9)), nullptr);
	EXPECT_EQ(menu.CountItems(), 3);
	EXPECT_EQ(menu.ItemAt(1), a);
}

TEST(MenuModel, RadioModeMarksOneAndLabelFollowsTheMark)
{
	BMenu* popup = new BPopUpMenu("Group");
	// An item wrapped around a pop-up shows the label of the pop-up's marked item, as the button
	// of a menu field does.
	BMenuItem holder(popup);
	for (const char* label : { "Friends", "Work", "Family" })
		popup->AddItem(new BMenuItem(label, new BMessage(kMsgChoice)));
	popup->ItemAt(0)->SetMarked(true);
	// The second mark must clear the first, with no call to switch radio mode on: a pop-up menu
	// starts in it.
	popup->ItemAt(2)->SetMarked(true);
	EXPECT_FALSE(popup->ItemAt(0)->IsMarked());
	EXPECT_EQ(popup->FindMarked(), popup->ItemAt(2));
	EXPECT_STREQ(holder.Label(), "Family");

	// Radio mode off also stops the label from following.
	popup->SetRadioMode(false);
	EXPECT_FALSE(popup->IsLabelFromMarked());
	// Now Work and Family are both marked, and the holder keeps the last label it took while it
	// was still following.
	popup->ItemAt(1)->SetMarked(true);
	EXPECT_TRUE(popup->ItemAt(2)->IsMarked());
	EXPECT_STREQ(holder.Label(), "Family");
}

// What goes into the item and the label it should give. The modifiers leave out Ctrl, which the
// label shows anyway, and a key of 0 means no shortcut and an empty label.
struct ShortcutCase {
	char key;
	uint32 modifiers;
	const char* label;
};

TEST(MenuModel, ShortcutLabels)
{
	for (const ShortcutCase& c :
	    { ShortcutCase { 's', 0, "Ctrl+S" }, ShortcutCase { 'Q', B_SHIFT_KEY, "Ctrl+Shift+Q" },
	        ShortcutCase { 'x', B_OPTION_KEY, "Ctrl+Alt+X" }, ShortcutCase { 0, 0, "" } }) {
		BMenuItem item("Item", nullptr, c.key, c.modifiers);
		EXPECT_EQ(item.ShortcutLabel(), c.label) << c.key;
	}
}

TEST(MenuModel, DisabledMenuDisablesItsItems)
{
	BMenu menu("Top");
	BMenu* sub = new BMenu("Sub");
	sub->AddItem(new BMenuItem("Leaf", new BMessage(kMsgOther)));
	menu.AddItem(sub);
	EXPECT_TRUE(sub->ItemAt(0)->IsEnabled());
	// Only the top menu is disabled. Leaf, two levels down, must find that out through its
	// parents, and invoking it must return an error instead of sending its message.
	menu.SetEnabled(false);
	EXPECT_FALSE(sub->ItemAt(0)->IsEnabled());
	EXPECT_EQ(sub->ItemAt(0)->Invoke(), B_NOT_ALLOWED);
}

// A window whose bar holds File (New 0, Save 1, separator 2, Quit 3) and Edit (Other). The tests
// click, drag or type into the bar's window, fetch the menu window that opened, and read the logs
// once the bar has settled. File's items have no target set and report to the window.
class MenuBarTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_NE(headless::Start(), nullptr);
		fRecorder = new Recorder();
		fWindow = new TestWindow();
		fBar = new BMenuBar(fWindow->Bounds(), "Main_MenuBar");
		fFile = new BMenu("File");
		fFile->AddItem(new BMenuItem("New", new BMessage(kMsgNew), 'N'));
		fSave = new BMenuItem("Save", new BMessage(kMsgSave), 'S');
		fFile->AddItem(fSave);
		fFile->AddSeparatorItem();
		fFile->AddItem(new BMenuItem("Quit", new BMessage(kMsgQuit), 'Q'));
		fBar->AddItem(fFile);
		BMenu* edit = new BMenu("Edit");
		BMenuItem* other = new BMenuItem("Other", new BMessage(kMsgOther), 'O', B_SHIFT_KEY);
		// Its own target, so that a message going to the window by default would show up in the
		// wrong log.
		other->SetTarget(fRecorder);
		edit->AddItem(other);
		fBar->AddItem(edit);
		fWindow->AddChild(fBar);
		fWindow->Show();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	void TearDown() override
	{
		// The window goes first because an item in its bar still targets the recorder.
		headless::Quit(fWindow);
		QuitLooper(fRecorder);
	}

	// The centre of the bar's title at index, in window coordinates.
	BPoint TitlePoint(int32 index)
	{
		BRect frame = Locked(fWindow, [&] { return fBar->ItemAt(index)->Frame(); });
		return InWindow(
		    fBar, BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
	}

	BWindow* MenuWindowNow()
	{
		// The lock covers only the lookup. The pointer is good while that menu stays open, so a
		// test asks again after each opening.
		return Locked(fWindow, [&] { return fBar->OpenMenuWindow(); });
	}

	bool IsOpen()
	{
		// Lets the window handle the input already sent before its state is read.
		headless::Flush(fWindow);
		return Locked(fWindow, [&] { return fBar->IsMenuOpen(); });
	}

	// The centre of an item of the open menu, in screen coordinates.
	BPoint ItemScreenPoint(BWindow* menuWindow, int32 index)
	{
		// The displayed menu lives in the menu window, so it is that window's lock that is needed
		// here, not the lock of the bar's window.
		return Locked(menuWindow, [&] {
			BMenu* menu = static_cast<MenuWindow*>(menuWindow)->DisplayMenu();
			BRect frame = menu->ItemAt(index)->Frame();
			return menu->ConvertToScreen(
			    BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
		});
	}

	// Waits until the menu window reported and the bar acted on it; the
	// menu window may be gone by then, so only the bar's window is asked.
	void Settle()
	{
		// Fails if the menu stays open, so this is only for steps that should close it. The second
		// flush covers messages posted while the first was being handled, such as the chosen
		// item's own.
		EXPECT_TRUE(
		    WaitUntil([&] { return !Locked(fWindow, [&] { return fBar->IsMenuOpen(); }); }));
		headless::Flush(fWindow);
		headless::Flush(fWindow);
	}

	TestReaper fReaper { 30, "a menu test" };
	Recorder* fRecorder = nullptr;
	TestWindow* fWindow = nullptr;
	BMenuBar* fBar = nullptr;
	BMenu* fFile = nullptr;
	BMenuItem* fSave = nullptr;
};

TEST_F(MenuBarTest, ShortcutsReachTheItemsTargets)
{
	Key(fWindow, "n", kCtrl);
	EXPECT_EQ(fWindow->log.Count(kMsgNew, 1), 1);
	Key(fWindow, "o", kCtrl | B_SHIFT_KEY);
	EXPECT_EQ(fRecorder->log.Count(kMsgOther, 1), 1);
	// Without Shift the Edit item's shortcut does not match.
	Key(fWindow, "o", kCtrl);
	// A message sent by mistake would have arrived by now. The count of 1 is still the one from
	// the press with Shift.
	fRecorder->Sync();
	EXPECT_EQ(fRecorder->log.Count(kMsgOther), 1);
	EXPECT_EQ(fWindow->log.Count(kMsgOther), 0);
}

TEST_F(MenuBarTest, MenusBeginningRunsBeforeAShortcutIsActedOn)
{
	Locked(fWindow, [&] {
		// Save starts disabled and only the hook enables it, so its message can arrive only if the
		// hook ran before the item was checked.
		fSave->SetEnabled(false);
		return 0;
	});
	fWindow->onMenusBeginning = [this] { fSave->SetEnabled(true); };
	Key(fWindow, "s", kCtrl);
	EXPECT_EQ(fWindow->log.Count(kMsgSave, 1), 1);
	EXPECT_GE(fWindow->menusBeginning.load(), 1);
	EXPECT_EQ(fWindow->menusEnded.load(), fWindow->menusBeginning.load());
}

TEST_F(MenuBarTest, DisabledItemNeverInvokes)
{
	// The hook runs for the shortcut and again for the click, so both ways in meet a disabled
	// item.
	fWindow->onMenusBeginning = [this] { fSave->SetEnabled(false); };
	Key(fWindow, "s", kCtrl);
	Click(fWindow, TitlePoint(0));
	BWindow* menuWindow = MenuWindowNow();
	ASSERT_NE(menuWindow, nullptr);
	ASSERT_EQ(headless::Flush(menuWindow), B_OK);
	BPoint save = ItemScreenPoint(menuWindow, 1);
	ClickMenu(menuWindow, save);
	// What the menu window reports, the bar acts on, and the item posts.
	headless::Flush(menuWindow);
	// Settle can't be used here, as it waits for the menu to close.
	headless::Flush(fWindow);
	headless::Flush(fWindow);
	EXPECT_EQ(fWindow->log.Count(kMsgSave), 0);
	// The click on a disabled item leaves the menu open.
	EXPECT_TRUE(IsOpen());
}

TEST_F(MenuBarTest, ClickReleaseThenClickPicksTheItem)
{
	Click(fWindow, TitlePoint(0));
	ASSERT_TRUE(IsOpen());
	EXPECT_EQ(fWindow->menusBeginning.load(), 1);
	BWindow* menuWindow = MenuWindowNow();
	ASSERT_NE(menuWindow, nullptr);
	ASSERT_EQ(headless::Flush(menuWindow), B_OK);
	// Quit is 3 because the separator counts as an item.
	BPoint quit = ItemScreenPoint(menuWindow, 3);
	ClickMenu(menuWindow, quit);
	Settle();
	EXPECT_EQ(fWindow->log.Count(kMsgQuit, 1), 1);
	EXPECT_FALSE(IsOpen());
	EXPECT_EQ(fWindow->menusEnded.load(), 1);
}

TEST_F(MenuBarTest, PressDragReleasePicksTheItem)
{
	HeadlessBackend* backend = headless::Start();
	int32 surface = headless::Surface(fWindow);
	// A press with no release: the menu must already open on the button going down.
	backend->InjectMouseDown(surface, TitlePoint(0));
	headless::Flush(fWindow);
	BWindow* menuWindow = MenuWindowNow();
	ASSERT_NE(menuWindow, nullptr);
	ASSERT_EQ(headless::Flush(menuWindow), B_OK);
	// The reverse of ClickMenu: the item's screen point is turned into the coordinates of the
	// bar's window, which gets the events during a drag.
	BPoint newItem = ItemScreenPoint(menuWindow, 0) - fWindow->Frame().LeftTop();
	// The pointer stays with the bar's window while the button is held.
	backend->InjectMouseMoved(surface, newItem);
	backend->InjectMouseUp(surface, newItem);
	headless::Flush(fWindow);
	Settle();
	EXPECT_EQ(fWindow->log.Count(kMsgNew, 1), 1);
	EXPECT_FALSE(IsOpen());
}

TEST_F(MenuBarTest, PressDragReleaseOutsideClosesWithoutChoice)
{
	HeadlessBackend* backend = headless::Start();
	int32 surface = headless::Surface(fWindow);
	backend->InjectMouseDown(surface, TitlePoint(0));
	headless::Flush(fWindow);
	BWindow* menuWindow = MenuWindowNow();
	ASSERT_NE(menuWindow, nullptr);
	backend->InjectMouseMoved(surface, BPoint(300, 180));
	backend->InjectMouseUp(surface, BPoint(300, 180));
	headless::Flush(fWindow);
	Settle();
	EXPECT_FALSE(IsOpen());
	EXPECT_EQ(fWindow->log.Count(kMsgNew) + fWindow->log.Count(kMsgQuit), 0);
}

TEST_F(MenuBarTest, KeysMoveAndPickAndEscapeCloses)
{
	Click(fWindow, TitlePoint(0));
	ASSERT_TRUE(IsOpen());
	const char escape[] = { B_ESCAPE, 0 };
	Key(fWindow, escape);
	Settle();
	EXPECT_FALSE(IsOpen());

	Click(fWindow, TitlePoint(0));
	ASSERT_TRUE(IsOpen());
	const char down[] = { B_DOWN_ARROW, 0 };
	const char enter[] = { B_ENTER, 0 };
	// New, Save, (the separator is skipped) Quit.
	Key(fWindow, down);
	Key(fWindow, down);
	Key(fWindow, down);
	// The arrows went in through the bar's window. Flushing the menu window lets it move its
	// highlight to Quit before Enter arrives.
	BWindow* menuWindow = MenuWindowNow();
	ASSERT_NE(menuWindow, nullptr);
	headless::Flush(menuWindow);
	Key(fWindow, enter);
	Settle();
	EXPECT_EQ(fWindow->log.Count(kMsgQuit, 1), 1);
	EXPECT_EQ(fWindow->log.Count(kMsgNew), 0);
}

TEST_F(MenuBarTest, ClickElsewhereInTheWindowCloses)
{
	Click(fWindow, TitlePoint(0));
	ASSERT_TRUE(IsOpen());
	Click(fWindow, BPoint(200, 150));
	Settle();
	EXPECT_FALSE(IsOpen());
	EXPECT_EQ(fWindow->log.Count(kMsgNew), 0);
}

TEST_F(MenuBarTest, WhatOpensIsWhatMenusBeginningMade)
{
	// Read back from the menu on show, not from fFile: had the menu been built before the hook
	// ran, it would still say New.
	fWindow->onMenusBeginning = [this] { fFile->ItemAt(0)->SetLabel("Fresh"); };
	Click(fWindow, TitlePoint(0));
	BWindow* menuWindow = MenuWindowNow();
	ASSERT_NE(menuWindow, nullptr);
	std::string label = Locked(menuWindow, [&] {
		return std::string(static_cast<MenuWindow*>(menuWindow)->DisplayMenu()->ItemAt(0)->Label());
	});
	EXPECT_EQ(label, "Fresh");
	SaveScreenshot(menuWindow, "menu-open");
	SaveScreenshot(fWindow, "menu-bar");
}

TEST_F(MenuBarTest, BarBottomIsItsItemsHeight)
{
	// The bar was created with the whole window's bounds, so a small bottom shows that it shrank
	// to the height of its titles.
	float bottom = Locked(fWindow, [&] { return fBar->Bounds().bottom; });
	EXPECT_GT(bottom, 10);
	EXPECT_LT(bottom, 30);
}

// A field with a pop-up of three choices, none marked at first. The divider at 70 separates the
// label from the button, so a click at x = 120 lands on the button.
class MenuFieldTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_NE(headless::Start(), nullptr);
		fWindow = new TestWindow();
		fMenu = new BPopUpMenu("Choose");
		for (const char* label : { "English", "Deutsch", "Nihongo" })
			fMenu->AddItem(new BMenuItem(label, new BMessage(kMsgChoice)));
		fField = new BMenuField(BRect(10, 40, 200, 60), "languageMF", "Language", fMenu);
		fField->SetDivider(70);
		fWindow->AddChild(fField);
		fWindow->Show();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	void TearDown() override { headless::Quit(fWindow); }

	TestReaper fReaper { 30, "a menu field test" };
	TestWindow* fWindow = nullptr;
	BPopUpMenu* fMenu = nullptr;
	BMenuField* fField = nullptr;
};

TEST_F(MenuFieldTest, ChoosingMarksTheItemAndTheButtonShowsIt)
{
	// With nothing marked, the button shows the pop-up's own name.
	EXPECT_STREQ(Locked(fWindow, [&] { return fField->MenuItem()->Label(); }), "Choose");
	Click(fWindow, InWindow(fField, BPoint(120, 10)));
	EXPECT_EQ(fWindow->menusBeginning.load(), 1);
	BWindow* menuWindow = Locked(fWindow, [&] { return fField->OpenMenuWindow(); });
	ASSERT_NE(menuWindow, nullptr);
	headless::Flush(menuWindow);
	SaveScreenshot(menuWindow, "popup-menu");
	BPoint item = Locked(menuWindow, [&] {
		BMenu* menu = static_cast<MenuWindow*>(menuWindow)->DisplayMenu();
		BRect frame = menu->ItemAt(2)->Frame();
		return menu->ConvertToScreen(BPoint(frame.left + 10, (frame.top + frame.bottom) / 2));
	});
	ClickMenu(menuWindow, item);
	EXPECT_TRUE(WaitUntil([&] { return !Locked(fWindow, [&] { return fField->IsMenuOpen(); }); }));
	headless::Flush(fWindow);
	headless::Flush(fWindow);
	EXPECT_EQ(fWindow->log.Count(kMsgChoice, 1), 1);
	// The pick was made in the menu window, yet the mark has to end up in the field's own menu.
	EXPECT_EQ(Locked(fWindow, [&] { return fMenu->FindMarkedIndex(); }), 2);
	EXPECT_STREQ(Locked(fWindow, [&] { return fField->MenuItem()->Label(); }), "Nihongo");
	// Opening and closing must leave the pop-up attached to the field's item, or the label could
	// no longer follow the mark.
	EXPECT_EQ(Locked(fWindow, [&] { return fMenu->Superitem(); }), fField->MenuItem());
	SaveScreenshot(fWindow, "menu-field");
}

TEST(PopUpMenu, LongMenuFitsTheScreen)
{
	ASSERT_NE(headless::Start(), nullptr);
	TestReaper reaper(30, "a long menu");
	BPopUpMenu menu("Long");
	for (int i = 0; i < 300; i++)
		menu.AddItem(
		    new BMenuItem(("Item " + std::to_string(i)).c_str(), new BMessage(kMsgChoice)));
	// Built straight from a copy of the menu, with no bar or field behind it and an empty
	// messenger, so the test ends the window itself.
	MenuWindow* window = new MenuWindow(menu._CloneForDisplay(), BPoint(10, 10), BMessenger(), 1);
	BRect screen = DisplayServer::Default()->ScreenFrame();
	EXPECT_LE(window->Frame().Height(), screen.Height());
	EXPECT_GE(window->Frame().top, screen.top);
	window->Show();
	headless::Flush(window);
	// The keys scroll the menu so the highlighted item shows.
	const char up[] = { B_UP_ARROW, 0 };
	// Nothing is highlighted yet, so Up wraps round to the last item, index 299, far below what
	// the window can show at once.
	Key(window, up);
	// The last item's lower edge in screen coordinates. It lies within the window's frame only if
	// the menu scrolled to it.
	float bottom = Locked(window, [&] {
		return window->DisplayMenu()
		    ->ConvertToScreen(window->DisplayMenu()->ItemAt(299)->Frame().LeftBottom())
		    .y;
	});
	EXPECT_LE(bottom, window->Frame().bottom);
	headless::Quit(window);
}

} // namespace
