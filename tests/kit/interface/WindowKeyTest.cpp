// Keys: Tab and Shift+Tab among navigable views in tree order, keys to the
// focus view, command-key shortcuts before the focus view, the key menu
// bar first, and messages climbing the handler chain.
#include <app/AppDefs.h>
#include <interface/InterfaceDefs.h>

#include "WindowTestViews.h"

namespace {

constexpr uint32 kMsgSave = FourCC("save");
constexpr uint32 kMsgCustom = FourCC("abcd");

// Takes the command key 'q' the way a menu bar takes its items' shortcuts.
class ShortcutBar : public LogView {
public:
	ShortcutBar(EventLog* log)
	    : LogView(BRect(0, 0, 199, 9), "bar", log)
	{ }
	// Returning true claims the key and ends its handling; false lets it go on to the window's own
	// shortcuts. The modifiers are not looked at.
	bool ShortcutKey(uint32 key, uint32 modifiers) override
	{
		if (key != 'q')
			return false;
		fLogRef->push_back("bar shortcut q");
		return true;
	}
	// The test sets this after construction. ShortcutKey uses it unchecked, so it must be set
	// before a 'q' can arrive.
	EventLog* fLogRef = nullptr;
};

// The window holds one view for each reason Tab has to skip or visit something, plus a shortcut on
// 's'. SetUp ends by clearing the log, so the entries from attaching do not mix with those of the
// keys.
class WindowKeyTest : public HeadlessWindowTest {
protected:
	// Tree order: a, b (not navigable) holding c, d (hidden), e.
	void SetUp() override
	{
		HeadlessWindowTest::SetUp();
		fWindow = MakeWindow<LogWindow>(BRect(0, 0, 199, 99), &fLog);
		uint32 navigable = B_WILL_DRAW | B_NAVIGABLE;
		fA = new LogView(BRect(0, 10, 19, 19), "a", &fLog, navigable);
		fB = new LogView(BRect(20, 10, 79, 49), "b", &fLog);
		fC = new LogView(BRect(0, 0, 9, 9), "c", &fLog, navigable);
		fD = new LogView(BRect(80, 10, 89, 19), "d", &fLog, navigable);
		fE = new LogView(BRect(90, 10, 99, 19), "e", &fLog, navigable);
		fB->AddChild(fC);
		fWindow->AddChild(fA);
		fWindow->AddChild(fB);
		fWindow->AddChild(fD);
		fWindow->AddChild(fE);
		fD->Hide();
		// The modifiers given are 0, yet the tests press it with the command key: AddShortcut
		// takes that key as implied.
		fWindow->AddShortcut('s', 0, new BMessage(kMsgSave));
		fWindow->Show();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
		ClearLog(fWindow);
	}

	// Sends one key press and returns only what it caused, because the log is cleared first. Focus
	// stays where the key left it, so calls build on each other.
	EventLog Key(const std::string& bytes, uint32 modifiers = 0)
	{
		ClearLog(fWindow);
		fBackend->InjectKey(Surface(fWindow), bytes, modifiers);
		EXPECT_EQ(headless::Flush(fWindow), B_OK);
		// A shortcut posts its message while the key is handled, possibly
		// after the first flush was queued; the second one comes after it.
		EXPECT_EQ(headless::Flush(fWindow), B_OK);
		return Log(fWindow);
	}

	BView* Focus()
	{
		fWindow->Lock();
		BView* focus = fWindow->CurrentFocus();
		fWindow->Unlock();
		return focus;
	}

	LogWindow* fWindow = nullptr;
	LogView* fA = nullptr;
	LogView* fB = nullptr;
	LogView* fC = nullptr;
	LogView* fD = nullptr;
	LogView* fE = nullptr;
};

// A string of length one built from the byte itself, in the form in which InjectKey takes its
// keys.
const std::string kTab(1, char(B_TAB));

TEST_F(WindowKeyTest, TabWalksNavigableShownViewsInTreeOrder)
{
	// Each step starts from the focus the previous one left. Tab goes a, c, e and wraps to a: b is
	// not navigable, but its child c is still reached, and d is hidden. Shift+Tab walks the same
	// ring backwards, so from a it wraps to e.
	struct Case {
		uint32 modifiers;
		const char* focus;
	} steps[] = {
		{ 0, "a" },
		{ 0, "c" },
		{ 0, "e" },
		{ 0, "a" },
		{ B_SHIFT_KEY, "e" },
		{ B_SHIFT_KEY, "c" },
		{ B_SHIFT_KEY, "a" },
		{ B_SHIFT_KEY, "e" },
	};
	for (const Case& step : steps) {
		Key(kTab, step.modifiers);
		BView* focus = Focus();
		ASSERT_NE(focus, nullptr);
		EXPECT_STREQ(focus->Name(), step.focus) << "shift " << step.modifiers;
	}
}

TEST_F(WindowKeyTest, FocusChangeTellsBothViews)
{
	// The first Tab only gives "a" the focus. The second has a view to leave, and that view must
	// hear of it before the new one does.
	Key(kTab);
	EXPECT_EQ(Key(kTab), (EventLog { "a unfocus", "c focus" }));
}

TEST_F(WindowKeyTest, ShiftTabWithoutFocusStartsAtTheLast)
{
	Key(kTab, B_SHIFT_KEY);
	ASSERT_NE(Focus(), nullptr);
	EXPECT_STREQ(Focus()->Name(), "e");
}

TEST_F(WindowKeyTest, KeysGoToTheFocusViewOnly)
{
	// Without a focus view the key goes nowhere; the window does not log it either.
	EXPECT_EQ(Key("x"), EventLog {});
	Key(kTab);
	EXPECT_EQ(Key("x"), EventLog { "a key x" });
	// Two UTF-8 bytes make one character, which must arrive in a single key call.
	EXPECT_EQ(Key("\xc3\xa9"), EventLog { "a key \xc3\xa9" });
	EXPECT_EQ(Key(std::string(1, char(B_LEFT_ARROW))),
	    EventLog { "a key " + std::string(1, char(B_LEFT_ARROW)) });
}

TEST_F(WindowKeyTest, CommandKeysReachShortcutsBeforeTheFocusView)
{
	Key(kTab);
	// The control bit is set beside the command bit and must not prevent a match, whereas an added
	// shift does. Letter case is ignored, so "S" without the shift bit still means the shortcut.
	const uint32 command = B_COMMAND_KEY | B_CONTROL_KEY;
	struct Case {
		const char* bytes;
		uint32 modifiers;
		EventLog expected;
	} cases[] = {
		{ "s", command, { "window message save" } },
		{ "S", command, { "window message save" } },
		// Shift is part of a shortcut: Ctrl+Shift+S is another key.
		{ "s", command | B_SHIFT_KEY, { "a key s" } },
		{ "k", command, { "a key k" } },
		{ "s", 0, { "a key s" } },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(Key(c.bytes, c.modifiers), c.expected)
		    << c.bytes << " with modifiers " << c.modifiers;
	}
}

TEST_F(WindowKeyTest, EditingShortcutsGoToTheFocusView)
{
	Key(kTab);
	fWindow->Lock();
	// Makes "a" accept the copy message. Command+C then reaches it as that message, and the log
	// shows no key entry.
	fA->fHandles = B_COPY;
	fWindow->Unlock();
	EXPECT_EQ(Key("c", B_COMMAND_KEY), EventLog { "a message" });
}

TEST_F(WindowKeyTest, TheKeyMenuBarIsOfferedCommandKeysFirst)
{
	fWindow->Lock();
	ShortcutBar* bar = new ShortcutBar(&fLog);
	bar->fLogRef = &fLog;
	fWindow->AddChild(bar);
	fWindow->SetKeyMenuBar(bar);
	// The same key is also registered with the window, so a window message in the log would show
	// that the bar was not asked first.
	fWindow->AddShortcut('q', 0, new BMessage(kMsgSave));
	fWindow->Unlock();
	ClearLog(fWindow);
	EXPECT_EQ(Key("q", B_COMMAND_KEY), EventLog { "bar shortcut q" });
	// The bar declines 's', and the window's own shortcut must still work.
	EXPECT_EQ(Key("s", B_COMMAND_KEY), EventLog { "window message save" });
}

TEST_F(WindowKeyTest, RemovedShortcutsAreGone)
{
	fWindow->Lock();
	// Added as 's' but found as 'S': the lookup ignores case.
	EXPECT_TRUE(fWindow->HasShortcut('S', 0));
	fWindow->RemoveShortcut('s', 0);
	EXPECT_FALSE(fWindow->HasShortcut('s', 0));
	fWindow->Unlock();
	Key(kTab);
	// With the shortcut gone, the command key press falls through to the focus view as an ordinary
	// key.
	EXPECT_EQ(Key("s", B_COMMAND_KEY), EventLog { "a key s" });
}

TEST_F(WindowKeyTest, UnknownMessagesClimbToTheParentAndTheWindow)
{
	fWindow->Lock();
	fB->fHandles = kMsgCustom;
	fWindow->Unlock();
	BMessage message(kMsgCustom);
	ClearLog(fWindow);
	// The message is aimed at "c", which does not handle it, so it climbs to the parent "b". It
	// stops there, and the window logs nothing.
	fWindow->PostMessage(&message, fC);
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	EXPECT_EQ(Log(fWindow), EventLog { "b message" });

	fWindow->Lock();
	// Now "b" declines as well, so the same message climbs on to the window.
	fB->fHandles = 0;
	fWindow->Unlock();
	ClearLog(fWindow);
	fWindow->PostMessage(&message, fC);
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	EXPECT_EQ(Log(fWindow), EventLog { "window message abcd" });
}

} // namespace
