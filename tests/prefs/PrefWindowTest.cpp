// The preferences window on the in-memory screen: its controls start from
// the settings and the language, OK applies them, reloads the language and
// asks the application to re-translate, Cancel and the close box change
// nothing, and the layout follows the font.
#include "prefs/PrefWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include <app/Application.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <interface/Box.h>
#include <interface/CheckBox.h>
#include <interface/Font.h>
#include <interface/InterfaceDefs.h>
#include <interface/Menu.h>
#include <interface/MenuField.h>
#include <interface/MenuItem.h>
#include <interface/MenuWindow.h>
#include <interface/PictureButton.h>
#include <interface/ScrollBar.h>
#include <interface/ScrollView.h>
#include <interface/Window.h>

#include "SettingsFolderFixture.h"
#include "base/MessageCodes.h"
#include "base/PersonFields.h"
#include "common/Headless.h"
#include "common/MessageLog.h"
#include "common/ReferenceImage.h"
#include "prefs/PrefView.h"
#include "prefs/Preferences.h"

namespace {

// SetUp writes a file of this name before it creates the Preferences, so a test can load the
// language or pick it from the menu.
constexpr const char* kTestLanguage = "Testish";

std::string
Line(const std::string& key, const std::string& text)
{
	return "\"" + key + "\" = \"" + text + "\"\n";
}

// Every text the window shows, with a tag so the source of each is plain.
std::string
LanguageBytes(const std::string& tag)
{
	// With the tag "T" the key Save reads "T Save". Tests that rewrite the file use the tag
	// "Edited", so the text tells which version of the file was loaded.
	const char* keys[] = { "PrefWindow", "Languages", "UI Language", "Attribute Language",
		"Current Language", "MIME-type", "Fields", "icon", "AboutWindow", "Save" };
	std::string bytes = "# A language for the preferences window's tests.\n";
	for (const char* key : keys)
		bytes += Line(key, tag + " " + key);
	for (const char* attribute : kPersonAttributes)
		bytes += Line(attribute, tag + " " + attribute);
	return bytes;
}

// Stands in for the program's application: it only keeps what reaches it.
class StandInApp : public BApplication {
public:
	// B_MULTIPLE_LAUNCH lets several processes with this signature run side by side, as tests
	// started in parallel do.
	explicit StandInApp(MessageLog* log)
	    : BApplication("application/x-vnd.zem-prefwindow-test", B_MULTIPLE_LAUNCH)
	    , fLog(log)
	{
		SetLaunchArguments({ "prefwindow-test" });
	}

	void MessageReceived(BMessage* message) override
	{
		fLog->Add(message);
		BApplication::MessageReceived(message);
	}

private:
	// Not owned. It points to the fixture's fAppLog, which outlives the application because
	// TearDown joins the application's thread first.
	MessageLog* fLog;
};

// Runs f with the looper locked and returns its result by value. The unlocking sits in a
// destructor, so it also happens when an ASSERT leaves f early. Calls may nest on one thread, as a
// BLooper's lock is recursive; CheckBox relies on this when called from inside another Locked.
template <typename F>
auto
Locked(BLooper* looper, F f)
{
	looper->Lock();
	struct Unlocker {
		BLooper* looper;
		~Unlocker() { looper->Unlock(); }
	} unlocker { looper };
	return f();
}

// A point of a view in its window's coordinates.
BPoint
InWindow(BView* view, BPoint local)
{
	// The view's point and the window's corner are read under one lock, so both belong to the same
	// window position.
	return Locked(view->Window(),
	    [&] { return view->ConvertToScreen(local) - view->Window()->Frame().LeftTop(); });
}

BPoint
Centre(BRect rect)
{
	// Rounded down so that clicks land on whole pixels: a span from 10 to 25 has its middle at
	// 17.5 and gives 17.
	return BPoint(
	    std::floor((rect.left + rect.right) / 2), std::floor((rect.top + rect.bottom) / 2));
}

// A click at a point in the window's coordinates; nothing waits for it.
void
InjectClick(BWindow* window, BPoint where)
{
	HeadlessBackend* backend = headless::Start();
	int32 surface = headless::Surface(window);
	backend->InjectMouseMoved(surface, where);
	backend->InjectMouseDown(surface, where, B_PRIMARY_MOUSE_BUTTON, 1, 0);
	backend->InjectMouseUp(surface, where);
}

// For clicks that leave the window open, since it flushes the window afterwards. Where a click
// makes its window go away, ClickButton and Choose use InjectClick and wait in another way.
void
Click(BWindow* window, BPoint where)
{
	InjectClick(window, where);
	headless::Flush(window);
}

bool
WaitUntilGone(const BMessenger& window)
{
	// Asks a messenger and not the window pointer: a BWindow deletes itself when it quits, so the
	// pointer may already dangle while the messenger merely turns invalid.
	return WaitUntil([&] { return !window.IsValid(); });
}

// Everything OK may change, to compare before and after.
struct Choices {
	std::string language;
	std::string saveText;
	bool namesFromMime;
	bool icon;
	std::vector<bool> fields;

	// Compares member by member, so a new member joins the comparison by itself, but it has to be
	// added to CurrentChoices and PrintTo by hand.
	bool operator==(const Choices&) const = default;
};

Choices
CurrentChoices()
{
	// The text of "Save" stands for the loaded language's contents. It shows whether the file was
	// read again, which the language's name alone cannot.
	Choices choices { gPrefs->CurrentLanguage(), gPrefs->GetText("Save", false),
		gPrefs->fAttributeNamesFromMime, gPrefs->fIconVisible, {} };
	for (const auto& visible : gPrefs->fFieldVisibility)
		choices.fields.push_back(visible);
	return choices;
}

void
PrintTo(const Choices& choices, std::ostream* out)
{
	*out << choices.language << " / " << choices.saveText << " / mime " << choices.namesFromMime
	     << " / icon " << choices.icon << " / fields";
	for (bool visible : choices.fields)
		*out << ' ' << visible;
}

// Runs f with its lines on standard output kept out of the test's output.
template <typename F>
auto
Quietly(F f)
{
	// The destructor ends the capture and drops the text, also when f throws. GoogleTest allows
	// one capture of standard output at a time, so f must not call Quietly or anything that uses
	// it, such as Open.
	testing::internal::CaptureStdout();
	struct Release {
		~Release() { testing::internal::GetCapturedStdout(); }
	} release;
	return f();
}

class PrefWindowTest : public SettingsFolderFixture {
protected:
	// The Preferences come before the application, so that by the time a test opens a window both
	// gPrefs and a running application are there.
	void SetUp() override
	{
		SettingsFolderFixture::SetUp();
		ASSERT_NE(headless::Start(), nullptr);
		WriteLanguage(kTestLanguage, LanguageBytes("T"));
		gPrefs = Quietly([] { return new Preferences; });
		_StartApplication();
	}

	// Undoes SetUp in reverse: the application and its windows go first, because windows use
	// gPrefs. GoogleTest calls this even when SetUp stopped at an assertion, hence the checks of
	// fApp and of the thread.
	void TearDown() override
	{
		// Quitting the application quits the windows that are still open.
		if (fApp != nullptr)
			fApp->PostMessage(B_QUIT_REQUESTED);
		// The application is deleted on its own thread, so fApp must not be used after this join.
		if (fAppThread.joinable())
			fAppThread.join();
		Quietly([] { delete gPrefs; });
		gPrefs = nullptr;
		SettingsFolderFixture::TearDown();
	}

	void WriteLanguage(const std::string& name, const std::string& bytes) const
	{
		WriteFile(LanguageFolder() + "/" + name, bytes);
	}

	void LoadLanguage(const char* name)
	{
		Quietly([name] { gPrefs->LoadLanguage(name); });
	}

	// Opens the window as the application does and waits until it shows.
	PrefWindow* Open()
	{
		PrefWindow* window = Quietly([] { return new PrefWindow(); });
		// Taken while the window surely exists, so that its end can be watched later. Another Open
		// overwrites this and fView, so a test deals with one window at a time.
		fMessenger = BMessenger(window);
		window->Show();
		EXPECT_EQ(headless::Flush(window), B_OK);
		fView
		    = Locked(window, [&] { return dynamic_cast<PrefView*>(window->FindView("prefview")); });
		EXPECT_NE(fView, nullptr);
		return window;
	}

	BView* Find(BWindow* window, const char* name)
	{
		return Locked(window, [&] { return window->FindView(name); });
	}

	BCheckBox* CheckBox(BWindow* window, int32 index)
	{
		// Indices below kPersonFieldCount are the fields in order; kPersonFieldCount itself is the
		// icon's box.
		return Locked(window,
		    [&] { return dynamic_cast<BCheckBox*>(fView->CheckBoxColumn()->ChildAt(index)); });
	}

	void ClickCheckBox(BWindow* window, int32 index)
	{
		// Aims at the small box, not at the middle of the view. The row has to be in sight, since
		// the point of a row scrolled out lies outside the visible column; OkAppliesEveryChoice
		// scrolls before it clicks the last two.
		BCheckBox* box = CheckBox(window, index);
		Click(window, InWindow(box, Centre(Locked(window, [&] { return box->BoxFrame(); }))));
	}

	void ClickButton(BWindow* window, const char* name)
	{
		BView* button = Find(window, name);
		ASSERT_NE(button, nullptr) << name;
		// OK and Cancel close the window: the caller waits until it has gone,
		// since a window that quits cannot be flushed.
		InjectClick(
		    window, InWindow(button, Centre(Locked(window, [&] { return button->Bounds(); }))));
	}

	// Opens the field's menu with a click and clicks its item.
	void Choose(BWindow* window, BMenuField* field, int32 index)
	{
		Click(
		    window, InWindow(field, Centre(Locked(window, [&] { return field->ButtonFrame(); }))));
		BWindow* menuWindow = Locked(window, [&] { return field->OpenMenuWindow(); });
		// A failed ASSERT leaves this helper but not the test that called it, which carries on
		// with the failure recorded.
		ASSERT_NE(menuWindow, nullptr);
		ASSERT_EQ(headless::Flush(menuWindow), B_OK);
		// The menu has a window with a lock of its own. The item's frame is in the menu's
		// coordinates, so the point goes through the screen to the menu window's corner.
		BPoint item = Locked(menuWindow, [&] {
			BMenu* menu = static_cast<MenuWindow*>(menuWindow)->DisplayMenu();
			BRect frame = menu->ItemAt(index)->Frame();
			return menu->ConvertToScreen(BPoint(frame.left + 10, Centre(frame).y))
			    - menuWindow->Frame().LeftTop();
		});
		// Choosing ends the menu window, so only the field's window is waited on.
		InjectClick(menuWindow, item);
		// The field's window is locked anew for each look. Holding its lock for the whole wait
		// would keep that window from handling the messages that end the menu.
		EXPECT_TRUE(
		    WaitUntil([&] { return !Locked(window, [&] { return field->IsMenuOpen(); }); }));
		headless::Flush(window);
		headless::Flush(window);
	}

	int32 MarkedIndex(BWindow* window, BMenuField* field)
	{
		return Locked(window, [&] { return field->Menu()->FindMarkedIndex(); });
	}

	int32 LanguageIndex(BWindow* window, const char* name)
	{
		// Looked up by label because an item's place depends on the order of the names the menu
		// was built from.
		return Locked(window, [&] {
			BMenu* menu = fView->LanguageField()->Menu();
			return menu->IndexOf(menu->FindItem(name));
		});
	}

	// Toggles fields 0, 2 and 4, chooses the test language and the other
	// label source, all through the mouse.
	void ChangeEverything(BWindow* window)
	{
		// These rows are among the five that show without scrolling, so they can be clicked at
		// once.
		for (int32 index : { 0, 2, 4 })
			ClickCheckBox(window, index);
		Choose(window, fView->LanguageField(), LanguageIndex(window, kTestLanguage));
		// Picks the source that is not in force: item 0 is the current language and item 1 the
		// MIME type, so names from MIME lead to a click on item 0.
		Choose(window, fView->LabelSourceField(), gPrefs->fAttributeNamesFromMime ? 0 : 1);
		// The boxes now show the opposite of the settings: the clicks have changed the controls,
		// while gPrefs keeps its values until OK.
		for (int32 index : { 0, 2, 4 })
			ASSERT_EQ(Locked(window, [&] { return CheckBox(window, index)->Value(); }),
			    gPrefs->fFieldVisibility[index] ? B_CONTROL_OFF : B_CONTROL_ON)
			    << "field " << index;
		ASSERT_EQ(
		    MarkedIndex(window, fView->LanguageField()), LanguageIndex(window, kTestLanguage));
	}

	TestReaper fReaper { 60, "a preferences window test" };
	MessageLog fAppLog;
	StandInApp* fApp = nullptr;
	std::thread fAppThread;
	// Both refer to the window opened last. Once it has gone, fView dangles, while fMessenger just
	// reports that it is no longer valid.
	BMessenger fMessenger;
	PrefView* fView = nullptr;

private:
	void _StartApplication()
	{
		// Run returns only when the application quits, so the application is made, run and deleted
		// on a thread of its own and the promise hands its pointer back. The promise is a local
		// captured by reference; waiting for IsRunning keeps it alive past set_value, which comes
		// before Run.
		std::promise<StandInApp*> started;
		std::future<StandInApp*> app = started.get_future();
		fAppThread = std::thread([this, &started] {
			auto* application = new StandInApp(&fAppLog);
			started.set_value(application);
			application->Run();
			delete application;
		});
		fApp = app.get();
		ASSERT_TRUE(WaitUntil([&] { return fApp->IsRunning(); }));
	}
};

TEST_F(PrefWindowTest, TheControlsStartFromTheSettings)
{
	// The settings are changed before Open, because the controls take their values while the
	// window is being built.
	gPrefs->fAttributeNamesFromMime = true;
	gPrefs->fIconVisible = false;
	for (int32 index : { 1, 6, 13 })
		gPrefs->fFieldVisibility[index] = false;
	PrefWindow* window = Open();
	EXPECT_EQ(MarkedIndex(window, fView->LabelSourceField()), 1);
	EXPECT_EQ(MarkedIndex(window, fView->LanguageField()), 0);
	EXPECT_STREQ(
	    Locked(window, [&] { return fView->LanguageField()->MenuItem()->Label(); }), "English");
	// Runs up to and including kPersonFieldCount, since the icon's box follows the fields' boxes
	// in the column.
	for (int32 index = 0; index <= kPersonFieldCount; index++) {
		bool on = index == kPersonFieldCount ? gPrefs->fIconVisible.load()
		                                     : gPrefs->fFieldVisibility[index].load();
		EXPECT_EQ(Locked(window, [&] { return CheckBox(window, index)->Value(); }),
		    on ? B_CONTROL_ON : B_CONTROL_OFF)
		    << "box " << index;
	}
}

TEST_F(PrefWindowTest, TheWindowMatchesItsReference)
{
	PrefWindow* window = Open();
	EXPECT_TRUE(reference::MatchesReference(window, "preferences-window"));
}

TEST_F(PrefWindowTest, TheViewTreeHasTheNamesTheProgramLooksFor)
{
	PrefWindow* window = Open();
	Locked(window, [&] {
		EXPECT_EQ(window->ChildAt(0), fView);
		// Both boxes are named "box" and the fields' check boxes share "checkbox", so a name
		// cannot tell them apart. Other tests reach them by index and therefore depend on this
		// order of children.
		ASSERT_EQ(fView->CountChildren(), 4);
		EXPECT_STREQ(fView->ChildAt(0)->Name(), "box");
		EXPECT_STREQ(fView->ChildAt(1)->Name(), "box");
		EXPECT_STREQ(fView->ChildAt(2)->Name(), "okpb");
		EXPECT_STREQ(fView->ChildAt(3)->Name(), "cancelpb");
		EXPECT_EQ(fView->LanguageField()->Parent(), fView->ChildAt(0));
		EXPECT_EQ(fView->LabelSourceField()->Parent(), fView->ChildAt(0));
		EXPECT_STREQ(fView->LabelSourceField()->Menu()->Name(), "fieldMenu");
		BView* scrollView = fView->FindView("scrollview");
		ASSERT_NE(scrollView, nullptr);
		EXPECT_EQ(scrollView->Parent(), fView->ChildAt(1));
		BView* column = fView->CheckBoxColumn();
		EXPECT_EQ(column->Parent(), scrollView);
		ASSERT_EQ(column->CountChildren(), kPersonFieldCount + 1);
		for (int32 index = 0; index < kPersonFieldCount; index++)
			EXPECT_STREQ(column->ChildAt(index)->Name(), "checkbox") << index;
		EXPECT_STREQ(column->ChildAt(kPersonFieldCount)->Name(), "icon");
	});
	EXPECT_EQ(window->Flags(), 0x80042u);
	EXPECT_EQ(window->Type(), B_TITLED_WINDOW);
}

TEST_F(PrefWindowTest, CancelAndTheCloseBoxChangeNothing)
{
	LoadLanguage(kTestLanguage);
	const Choices before = CurrentChoices();
	for (std::string way : { "Cancel", "close box", "Escape" }) {
		PrefWindow* window = Open();
		BMessenger messenger = fMessenger;
		// An edited language file shows only if the window reloaded it.
		WriteLanguage(kTestLanguage, LanguageBytes("Edited"));
		// Item 0 is English while the test language is loaded, so this choice would show in the
		// comparison if the window applied it.
		Choose(window, fView->LanguageField(), 0);
		Choose(window, fView->LabelSourceField(), 1);
		// The last click leaves a check box with the focus; Escape travels
		// up from there.
		for (int32 index : { 0, 2, 4 })
			ClickCheckBox(window, index);
		if (way == "close box")
			headless::Start()->InjectClose(headless::Surface(window));
		else if (way == "Escape")
			headless::Start()->InjectKey(headless::Surface(window), std::string(1, B_ESCAPE));
		else
			ClickButton(window, "cancelpb");
		ASSERT_TRUE(WaitUntilGone(messenger)) << way;
		EXPECT_EQ(CurrentChoices(), before) << way;
		// Puts back the text that gPrefs still holds, so that the next way starts from a file and
		// settings that agree.
		WriteLanguage(kTestLanguage, LanguageBytes("T"));
	}
	EXPECT_EQ(fAppLog.Count(kMsgTranslate), 0);
}

// Space and Enter open a focused pop-up's menu; Escape then closes only
// the menu, and the window stays.
TEST_F(PrefWindowTest, KeysOpenAFocusedPopUpAndEscapeClosesOnlyItsMenu)
{
	PrefWindow* window = Open();
	BMenuField* field = fView->LanguageField();
	for (char key : { char(B_SPACE), char(B_ENTER) }) {
		SCOPED_TRACE(key == B_SPACE ? "Space" : "Enter");
		// The focus is set in code because a click on the field would already open its menu.
		Locked(window, [&] {
			field->MakeFocus(true);
			return 0;
		});
		headless::Start()->InjectKey(headless::Surface(window), std::string(1, key));
		headless::Flush(window);
		BWindow* menuWindow = Locked(window, [&] { return field->OpenMenuWindow(); });
		ASSERT_NE(menuWindow, nullptr);
		headless::Flush(menuWindow);
		// The key goes to the preferences window, not to the menu's own window. With no menu open
		// the same key closes the preferences window, as the Cancel test shows, so the open menu
		// has to come first.
		headless::Start()->InjectKey(headless::Surface(window), std::string(1, B_ESCAPE));
		EXPECT_TRUE(
		    WaitUntil([&] { return !Locked(window, [&] { return field->IsMenuOpen(); }); }));
		headless::Flush(window);
		EXPECT_TRUE(fMessenger.IsValid());
	}
}

// Tab from box to box scrolls the column so the focused box shows whole.
TEST_F(PrefWindowTest, TabScrollsTheFocusedCheckBoxIntoSight)
{
	PrefWindow* window = Open();
	// The click gives box 0 the focus, from where Tab moves on row by row; it also toggles the
	// box, which does not matter here.
	ClickCheckBox(window, 0);
	BView* column = Locked(window, [&] { return fView->CheckBoxColumn(); });
	BScrollBar* bar = Locked(window, [&] { return fView->CheckBoxScrollBar(); });
	auto expectShown = [&](int32 index) {
		Locked(window, [&] {
			BCheckBox* box = CheckBox(window, index);
			EXPECT_TRUE(box->IsFocus()) << index;
			// The top of a scrolled view's bounds is its scroll offset, so it also has to equal
			// the scroll bar's value.
			BRect visible = column->Bounds();
			EXPECT_GE(box->Frame().top, visible.top) << index;
			EXPECT_LE(box->Frame().bottom, visible.bottom) << index;
			EXPECT_EQ(bar->Value(), visible.top) << index;
		});
	};
	for (int32 index = 1; index <= kPersonFieldCount; index++) {
		headless::Start()->InjectKey(headless::Surface(window), std::string(1, B_TAB));
		headless::Flush(window);
		expectShown(index);
	}
	// The focus is on the icon's box at this point, so going back starts one row above it.
	for (int32 index = kPersonFieldCount - 1; index >= 0; index--) {
		headless::Start()->InjectKey(headless::Surface(window), std::string(1, B_TAB), B_SHIFT_KEY);
		headless::Flush(window);
		expectShown(index);
	}
}

TEST_F(PrefWindowTest, OkWithoutChangesReloadsTheLanguageAndAsksForTranslation)
{
	LoadLanguage(kTestLanguage);
	Choices expected = CurrentChoices();
	PrefWindow* window = Open();
	// Written after the window was built, so the new text can reach gPrefs only through a reload
	// on OK.
	WriteLanguage(kTestLanguage, LanguageBytes("Edited"));
	ClickButton(window, "okpb");
	ASSERT_TRUE(WaitUntilGone(fMessenger));
	EXPECT_EQ(fAppLog.Count(kMsgTranslate, 1), 1);
	// The loaded text is the one thing that may differ: the language keeps its name and the other
	// choices stay as they were.
	expected.saveText = "Edited Save";
	EXPECT_EQ(CurrentChoices(), expected);
}

TEST_F(PrefWindowTest, OkAppliesEveryChoice)
{
	Choices expected = CurrentChoices();
	PrefWindow* window = Open();
	ChangeEverything(window);
	// The two rows out of sight are reached with the scroll bar.
	Locked(window, [&] { fView->CheckBoxScrollBar()->SetValue(1000); });
	// The scrolling has to be done first, because the clicks below work out their points from
	// where the rows are now.
	ASSERT_EQ(headless::Flush(window), B_OK);
	ClickCheckBox(window, kPersonFieldCount - 1);
	ClickCheckBox(window, kPersonFieldCount);
	ClickButton(window, "okpb");
	ASSERT_TRUE(WaitUntilGone(fMessenger));

	// The expected values are the earlier ones turned round, so the test does not depend on what
	// the settings start with.
	expected.language = kTestLanguage;
	expected.saveText = "T Save";
	expected.namesFromMime = !expected.namesFromMime;
	expected.icon = !expected.icon;
	for (int32 index : { 0, 2, 4, kPersonFieldCount - 1 })
		expected.fields[index] = !expected.fields[index];
	EXPECT_EQ(CurrentChoices(), expected);
	EXPECT_EQ(fAppLog.Count(kMsgTranslate, 1), 1);
	// The label source's items report to the application, which ignores them.
	EXPECT_EQ(fAppLog.Count(kMsgNamesFromMime, 1), 1);
}

TEST_F(PrefWindowTest, UncheckingEverythingHidesEveryFieldAndTheIcon)
{
	PrefWindow* window = Open();
	// SetValue sends no message and works for rows out of sight. OK therefore has to read the
	// boxes themselves, not a record of clicks.
	Locked(window, [&] {
		for (int32 index = 0; index <= kPersonFieldCount; index++)
			CheckBox(window, index)->SetValue(B_CONTROL_OFF);
	});
	ClickButton(window, "okpb");
	ASSERT_TRUE(WaitUntilGone(fMessenger));
	for (int32 index = 0; index < kPersonFieldCount; index++)
		EXPECT_FALSE(gPrefs->fFieldVisibility[index]) << index;
	EXPECT_FALSE(gPrefs->fIconVisible);
}

TEST_F(PrefWindowTest, OkWithoutAMarkedLanguageKeepsTheLanguage)
{
	LoadLanguage(kTestLanguage);
	PrefWindow* window = Open();
	// The language vanishes while the window is open.
	std::filesystem::remove(LanguageFolder() + "/" + kTestLanguage);
	// The mark is taken away by hand to reach the state without a chosen language. One box is
	// changed as well, to show that OK still applies the rest.
	Locked(window, [&] {
		fView->LanguageField()->Menu()->FindMarked()->SetMarked(false);
		CheckBox(window, 3)->SetValue(B_CONTROL_OFF);
	});
	ClickButton(window, "okpb");
	ASSERT_TRUE(WaitUntilGone(fMessenger));
	EXPECT_EQ(gPrefs->CurrentLanguage(), kTestLanguage);
	// The language's file is gone, so this text can only be the one loaded before: OK neither
	// emptied the table nor fell back to another language.
	EXPECT_STREQ(gPrefs->GetText("Save", false), "T Save");
	EXPECT_FALSE(gPrefs->fFieldVisibility[3]);
	EXPECT_EQ(fAppLog.Count(kMsgTranslate, 1), 1);
}

struct LabelCase {
	const char* what;
	bool namesFromMime;
	// The label of field 0 and of field 13.
	const char* name;
	// Differs between the two cases, as the label of field 0 does. The other labels in the window
	// must read the same in both.
	const char* group;
};

TEST_F(PrefWindowTest, FieldLabelsFollowTheirSourceAndEverythingElseTheLanguage)
{
	const LabelCase cases[] = {
		{ "from the language", false, "T META:name", "T META:group" },
		{ "from the file type", true, "Contact Name", "Group" },
	};
	LoadLanguage(kTestLanguage);
	for (const LabelCase& c : cases) {
		gPrefs->fAttributeNamesFromMime = c.namesFromMime;
		PrefWindow* window = Open();
		Locked(window, [&] {
			BView* column = fView->CheckBoxColumn();
			auto label = [&](int32 index) {
				return std::string(dynamic_cast<BControl*>(column->ChildAt(index))->Label());
			};
			EXPECT_EQ(label(0), c.name) << c.what;
			EXPECT_EQ(label(kPersonFieldCount - 1), c.group) << c.what;
			// The fixed texts above pin the first and the last field; this loop ties all of them
			// to GetText, whose true asks for a name that follows fAttributeNamesFromMime.
			for (int32 index = 0; index < kPersonFieldCount; index++)
				EXPECT_EQ(label(index), gPrefs->GetText(kPersonAttributes[index], true)) << c.what;
			EXPECT_EQ(label(kPersonFieldCount), "T icon") << c.what;
			EXPECT_STREQ(dynamic_cast<BBox*>(fView->ChildAt(0))->Label(), "T Languages");
			EXPECT_STREQ(dynamic_cast<BBox*>(fView->ChildAt(1))->Label(), "T Fields");
			EXPECT_STREQ(fView->LanguageField()->Label(), "T UI Language");
			EXPECT_STREQ(fView->LabelSourceField()->Label(), "T Attribute Language");
			BMenu* source = fView->LabelSourceField()->Menu();
			EXPECT_STREQ(source->ItemAt(0)->Label(), "T Current Language");
			EXPECT_STREQ(source->ItemAt(1)->Label(), "T MIME-type");
			// The field shows the label of its marked item, so this checks that the mark matches
			// the setting.
			EXPECT_STREQ(fView->LabelSourceField()->MenuItem()->Label(),
			    source->ItemAt(c.namesFromMime ? 1 : 0)->Label());
			EXPECT_STREQ(window->Title(), "T PrefWindow");
		});
		headless::Quit(window);
		// The window has to be gone before the next round changes the settings and opens another
		// one.
		ASSERT_TRUE(WaitUntilGone(fMessenger));
	}
}

TEST_F(PrefWindowTest, TheTitleFollowsTheLanguage)
{
	const std::pair<const char*, const char*> cases[] = {
		{ "English", "Preferences" },
		{ kTestLanguage, "T PrefWindow" },
	};
	for (const auto& [language, title] : cases) {
		LoadLanguage(language);
		PrefWindow* window = Open();
		// The title is copied while the window is locked, so the comparison does not read the
		// window's own string after the lock is released.
		EXPECT_STREQ(Locked(window, [&] { return std::string(window->Title()); }).c_str(), title)
		    << language;
		headless::Quit(window);
		ASSERT_TRUE(WaitUntilGone(fMessenger));
	}
}

TEST_F(PrefWindowTest, TheCheckBoxColumnShowsFiveRowsAndScrollsByRows)
{
	PrefWindow* window = Open();
	BView* column = Locked(window, [&] { return fView->CheckBoxColumn(); });
	BScrollBar* bar = Locked(window, [&] { return fView->CheckBoxScrollBar(); });
	ASSERT_NE(bar, nullptr);
	// The preferred height of one box is the unit for the expected sizes below, so the test holds
	// for whatever font is in use.
	float h = Locked(window, [&] {
		float height = 0;
		CheckBox(window, 0)->GetPreferredSize(nullptr, &height);
		return height;
	});
	ASSERT_GT(h, 0);
	float smallStep = 0;
	float largeStep = 0;
	Locked(window, [&] {
		bar->GetSteps(&smallStep, &largeStep);
		EXPECT_EQ(column->Bounds().Height(), 5 * h + 6);
		// Rows 0-4 show whole; row 5 does not.
		EXPECT_LE(CheckBox(window, 4)->Frame().bottom, column->Bounds().bottom);
		// With boxes 15 high, rows start 16 apart. Row 4 ends at 4 * 16 + 15 = 79 and the column
		// at 5 * 15 + 6 = 81, while row 5 runs from 80 to 95 and is cut off.
		EXPECT_GT(CheckBox(window, 5)->Frame().bottom, column->Bounds().bottom);
		for (int32 index = 1; index <= kPersonFieldCount; index++)
			EXPECT_EQ(CheckBox(window, index)->Frame().top, index * (h + 1)) << index;
	});
	EXPECT_EQ(smallStep, h + 1);
	// For h = 15 this is 61, a little less than four rows of 16, so after a large step part of
	// what was in sight before still shows.
	EXPECT_EQ(largeStep, 4 * h + 1);

	// The steps add up, as the second starts where the first ended: for h = 15 the column's top
	// goes to 16 and then to 16 + 61 = 77. Their order therefore matters.
	struct Step {
		const char* what;
		bool arrow;
		float top;
	} steps[] = {
		{ "one arrow click", true, h + 1 },
		{ "a click in the bar below the thumb", false, h + 1 + 4 * h + 1 },
	};
	for (const Step& step : steps) {
		// Worked out anew for each step because the thumb moves with the value; 3 below its bottom
		// lies in the bar's free part.
		BPoint where = Locked(window, [&] {
			if (step.arrow)
				return Centre(bar->IncrementArrowFrame());
			BRect thumb = bar->ThumbFrame();
			return BPoint(Centre(thumb).x, thumb.bottom + 3);
		});
		Click(window, InWindow(bar, where));
		EXPECT_EQ(Locked(window, [&] { return column->Bounds().top; }), step.top) << step.what;
	}

	// At the end of the range the icon's box shows whole.
	Locked(window, [&] {
		float min = 0;
		float max = 0;
		bar->GetRange(&min, &max);
		EXPECT_GE(max, 10 * h + 6);
		// Going to the maximum and comparing the bottoms settles whether the range is long enough
		// for the last row.
		bar->SetValue(max);
		EXPECT_GE(column->Bounds().bottom, CheckBox(window, kPersonFieldCount)->Frame().bottom);
	});
}

struct LayoutCase {
	const char* what;
	// Appended to the label of "UI Language" and of "Attribute Language".
	std::string uiExtra;
	std::string attributeExtra;
};

TEST_F(PrefWindowTest, TheLayoutFollowsTheWidthsOfTheTexts)
{
	const LayoutCase cases[] = {
		{ "built-in texts", "", "" },
		{ "a long interface label", " with a great many more words", "" },
		{ "a long attribute label", "", " and still more words here" },
	};
	// Set by the first case and compared by the others, so the case with the built-in texts has to
	// stay first.
	float builtInWidth = 0;
	for (const LayoutCase& c : cases) {
		// The first line of a key wins.
		WriteLanguage("Layout",
		    Line("UI Language", "User Interface:" + c.uiExtra)
		        + Line("Attribute Language", "Attribute Names:" + c.attributeExtra)
		        + LanguageBytes("T"));
		// Each round rewrites the same file, so this has to read it again although the name has
		// not changed.
		LoadLanguage("Layout");
		PrefWindow* window = Open();
		Locked(window, [&] {
			BBox* languages = dynamic_cast<BBox*>(fView->ChildAt(0));
			BBox* fields = dynamic_cast<BBox*>(fView->ChildAt(1));
			BMenuField* ui = fView->LanguageField();
			BMenuField* source = fView->LabelSourceField();
			float uiWidth = std::ceil(fView->StringWidth(ui->Label()));
			float attributeWidth = std::ceil(fView->StringWidth(source->Label()));
			float labelWidth = std::max(uiWidth, attributeWidth);
			// Both pop-ups start at the same place right of the wider label.
			EXPECT_EQ(ui->Frame().left + ui->Divider(), labelWidth + 15) << c.what;
			EXPECT_EQ(source->Frame().left + source->Divider(), labelWidth + 15) << c.what;
			// The shorter label's field starts further right so that the pop-ups line up. With
			// label widths 80 and 95 both pop-ups start at 95 + 15 = 110; the first field's
			// divider is 85, so its frame starts at 25.
			EXPECT_EQ(ui->Divider(), uiWidth + 5) << c.what;
			EXPECT_EQ(languages->Frame(), BRect(10, 10, ui->Frame().right + 20, 90)) << c.what;
			EXPECT_EQ(fields->Frame().left, languages->Frame().right + 13) << c.what;
			EXPECT_EQ(fields->Frame().top, 10) << c.what;
			BRect ok = fView->FindView("okpb")->Frame();
			BRect cancel = fView->FindView("cancelpb")->Frame();
			EXPECT_EQ(ok, BRect(20, 110, 36, 125)) << c.what;
			EXPECT_EQ(cancel, BRect(46, 110, 62, 125)) << c.what;
			BRect bounds = window->Bounds();
			// The 40 is made up of the left margin of 10, the gap of 13 between the boxes and the
			// 17 that remain right of the Fields box.
			EXPECT_EQ(bounds.Width(), languages->Frame().Width() + fields->Frame().Width() + 40)
			    << c.what;
			// The lower of two edges decides: the Fields box with 10 above and 10 below it, or the
			// OK button's bottom plus 10, which is 125 + 10 = 135.
			EXPECT_EQ(bounds.Height(), std::max(fields->Frame().Height() + 20, ok.bottom + 10))
			    << c.what;
			EXPECT_EQ(fView->Frame(), bounds) << c.what;
			if (c.uiExtra.empty() && c.attributeExtra.empty())
				builtInWidth = bounds.Width();
			else
				EXPECT_GT(bounds.Width(), builtInWidth) << c.what;
		});
		headless::Quit(window);
		ASSERT_TRUE(WaitUntilGone(fMessenger));
	}
}

TEST_F(PrefWindowTest, BroadcastsTheWindowDoesNotKnowAreIgnored)
{
	PrefWindow* window = Open();
	// Leaves a choice that is not yet applied. A message that applied the controls would change
	// the settings, and one that rebuilt them would turn the box on again; the checks below cover
	// both.
	Locked(window, [&] { CheckBox(window, 1)->SetValue(B_CONTROL_OFF); });
	const Choices before = CurrentChoices();
	for (uint32 what : { kMsgTranslate, kMsgUpdatePreviousIcons, kMsgLanguageChosen })
		window->PostMessage(what);
	ASSERT_EQ(headless::Flush(window), B_OK);
	EXPECT_TRUE(fMessenger.IsValid());
	EXPECT_EQ(CurrentChoices(), before);
	EXPECT_EQ(Locked(window, [&] { return CheckBox(window, 1)->Value(); }), B_CONTROL_OFF);
}

// #pragma mark - Screenshots

std::string
ScreenshotPath(const char* name)
{
	std::string folder = std::string(ZEM_BINARY_DIR) + "/screenshots";
	// The result is ignored because the folder is usually there already, at the latest for the
	// second picture.
	mkdir(folder.c_str(), 0777);
	return folder + "/" + name + ".png";
}

// Dark pixels in a window rectangle: text was drawn there.
int32
InkIn(const BWindow* window, BRect rect)
{
	// Counts with the right and bottom edges included, as a BRect's edges are pixels that belong
	// to it.
	int32 ink = 0;
	for (int32 y = int32(rect.top); y <= int32(rect.bottom); y++) {
		for (int32 x = int32(rect.left); x <= int32(rect.right); x++) {
			uint32 pixel = headless::Pixel(window, x, y);
			// The sum of the three colour channels, from 0 to 765; the topmost byte is left out.
			// Below 288, an average of 96, counts as ink: 0x404040 gives 192 and counts, 0x808080
			// gives 384 and does not.
			uint32 brightness = ((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff);
			ink += brightness < 3 * 96 ? 1 : 0;
		}
	}
	return ink;
}

TEST_F(PrefWindowTest, Screenshots)
{
	PrefWindow* window = Open();
	EXPECT_EQ(headless::SavePNG(window, ScreenshotPath("preferences-window")), B_OK);
	headless::Quit(window);
	ASSERT_TRUE(WaitUntilGone(fMessenger));

	const char* japanese = "# 日本語\n"
	                       "\"PrefWindow\" = \"環境設定\"\n"
	                       "\"Languages\" = \"言語\"\n"
	                       "\"UI Language\" = \"表示言語:\"\n"
	                       "\"Attribute Language\" = \"項目名:\"\n"
	                       "\"Current Language\" = \"現在の言語\"\n"
	                       "\"MIME-type\" = \"MIME タイプから\"\n"
	                       "\"Fields\" = \"項目\"\n"
	                       "\"icon\" = \"アイコン\"\n"
	                       "\"META:name\" = \"名前\"\n"
	                       "\"META:nickname\" = \"ニックネーム\"\n"
	                       "\"META:company\" = \"会社\"\n"
	                       "\"META:address\" = \"住所\"\n"
	                       "\"META:city\" = \"市区町村\"\n"
	                       "\"META:state\" = \"都道府県\"\n"
	                       "\"META:zip\" = \"郵便番号\"\n"
	                       "\"META:country\" = \"国\"\n"
	                       "\"META:hphone\" = \"自宅電話\"\n"
	                       "\"META:wphone\" = \"勤務先電話\"\n"
	                       "\"META:fax\" = \"ファックス\"\n"
	                       "\"META:email\" = \"メール\"\n"
	                       "\"META:url\" = \"ホームページ\"\n"
	                       "\"META:group\" = \"グループ\"\n"
	                       "\"AboutWindow\" = \"情報\"\n";
	// The language's name is Japanese too, so the file name and the lookup by name are tried with
	// UTF-8 beyond ASCII.
	WriteLanguage("日本語", japanese);
	LoadLanguage("日本語");
	ASSERT_EQ(gPrefs->CurrentLanguage(), "日本語");
	// Checked first, so that a machine without a suitable font fails with this reason and not at
	// the count of dark pixels below.
	ASSERT_TRUE(be_plain_font->CanDraw("環境設定 言語 項目 アイコン")) << "no font with kanji";
	window = Open();
	EXPECT_STREQ(Locked(window, [&] { return std::string(window->Title()); }).c_str(), "環境設定");
	// The Fields box's label sits in its top edge.
	BRect label = Locked(window, [&] {
		BBox* fields = dynamic_cast<BBox*>(fView->ChildAt(1));
		// This gives a point in the preferences view. That view fills the window from its corner,
		// as the layout test checks, so the point also holds in the window coordinates InkIn
		// needs.
		BPoint origin = fields->ConvertToParent(fields->LabelOrigin());
		float width = std::ceil(fields->StringWidth(fields->Label()));
		return BRect(origin.x, origin.y - 10, origin.x + width - 1, origin.y + 1);
	});
	EXPECT_GT(InkIn(window, label), 10) << "the kanji of the Fields box's label were not drawn";
	EXPECT_EQ(headless::SavePNG(window, ScreenshotPath("preferences-window-japanese")), B_OK);
}

} // namespace
