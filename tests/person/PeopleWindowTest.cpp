// The person window: its menus, what MenusBeginning enables, the close
// question's answers, the save panel, creating the chosen file, and the
// language-folder item.
#include "person/PeopleWindow.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <app/AppDefs.h>
#include <app/Clipboard.h>
#include <interface/Alert.h>
#include <interface/FilePanel.h>
#include <interface/FilePanelWindow.h>
#include <interface/InterfaceDefs.h>
#include <interface/MenuBar.h>
#include <interface/MenuField.h>
#include <interface/MenuItem.h>
#include <interface/TextView.h>
#include <storage/Directory.h>
#include <storage/StorageIO.h>

#include "PeopleWindowTestSupport.h"
#include "base/MessageCodes.h"
#include "contacts/ContactsWindow.h"
#include "person/PeopleView.h"
#include "person/TTextControl.h"
#include "prefs/Preferences.h"
#include "prefs/TextTemplate.h"
#include "syncwindow/SyncSettingsWindow.h"

using namespace person_test;

namespace {

// Drives person windows on the in-memory screen and checks what a user would meet: menus, the
// close question, the save panel, key presses and the attributes stored on disk. A test opens a
// window, changes fields or posts a message, and the window's own thread does the work; so the
// test then flushes the window or waits for an alert, and reads state only with the window locked.
// Answers from the save panel are posted as ready-made messages, without operating the panel.
// Failures are provoked by armed storage faults, bad names or bad folders. A second fixture
// further down sends real key presses instead of messages.
class PeopleWindowTest : public PersonFixture {
protected:
	void SetUp() override
	{
		PersonFixture::SetUp();
		// The base fixture must have run, as it creates gPrefs. The folder is removed before the
		// preferences look for it again, because a window built while it exists has a shorter Misc
		// menu, and the tests that count five items there would fail.
		std::filesystem::remove_all(LanguageFolder());
		gPrefs->CheckLanguageFolder();
	}

	void TearDown() override
	{
		if (be_clipboard->Lock()) {
			be_clipboard->Clear();
			be_clipboard->Unlock();
		}
		// Comes last: it quits the windows and then destroys the preferences and the application
		// object.
		PersonFixture::TearDown();
	}

	// Menus count from 0 (File, Edit, Misc), and positions count separators too, so Item(window,
	// 0, 4) is Save, behind the separator at 3. It takes no lock itself; callers do that through
	// Locked. A menu index out of range is not checked.
	static BMenuItem* Item(PeopleWindow* window, int32 menu, int32 position)
	{
		return window->MenuBar()->SubmenuAt(menu)->ItemAt(position);
	}

	// The defaulted comparison lets one EXPECT_EQ cover six items, so each expected set also
	// states which items must stay off.
	struct Enabled {
		bool save, revert, undo, cut, copy, paste;
		bool operator==(const Enabled&) const = default;
	};

	// Calls the window's hook directly instead of opening a menu, and reads the items under the
	// same lock, so the window's thread cannot change them in between.
	Enabled MenusBeginning(PeopleWindow* window)
	{
		return Locked(window, [&] {
			window->MenusBeginning();
			return Enabled { Item(window, 0, 4)->IsEnabled(), Item(window, 0, 6)->IsEnabled(),
				Item(window, 1, 0)->IsEnabled(), Item(window, 1, 2)->IsEnabled(),
				Item(window, 1, 3)->IsEnabled(), Item(window, 1, 4)->IsEnabled() };
		});
	}

	// Copies the text while the lock is held, so no pointer into the window outlives it.
	std::string Title(PeopleWindow* window)
	{
		return Locked(window, [&] { return std::string(window->Title()); });
	}

	// Replaces the whole text of a field without any key press and without saving, which leaves
	// the window with a change to save if the text differs from the stored one.
	void Edit(PeopleWindow* window, int32 index, const char* text)
	{
		Locked(window, [&] {
			window->View()->FieldAt(index)->SetText(text);
			return 0;
		});
	}

	// The save panel's answer: name chosen in Home()/people.
	BMessage PanelAnswer(const char* name) const
	{
		// Holds the two things the window reads from a panel's answer: the folder as a ref under
		// "directory" and the bare file name under "name".
		BMessage answer(B_SAVE_REQUESTED);
		entry_ref folder = RefFor(Home() + "/people");
		answer.AddRef("directory", &folder);
		answer.AddString("name", name);
		return answer;
	}

	TestReaper fReaper { 60, "a person window test" };
};

struct ItemRow {
	// Null stands for a separator, and the other members are then ignored.
	const char* label;
	uint32 what;
	// 0 means the item has no key, and the modifiers are then not compared.
	char shortcut;
	// Held with Ctrl besides the key.
	uint32 modifiers = 0;
};

TEST_F(PeopleWindowTest, TheMenusHoldTheirItemsInOrder)
{
	PeopleWindow* window = OpenWindow();
	const ItemRow file[] = { { "New Person", kMsgNewPerson, 'N' },
		{ "Open...", ContactsWindow::kMsgShowContacts, 'O' }, { "Close", B_QUIT_REQUESTED, 'W' },
		{ nullptr, 0, 0 }, { "Save", kMsgSave, 'S' },
		{ "Save As...", kMsgSaveAs, 'S', B_SHIFT_KEY }, { "Revert", kMsgRevert, 'R' },
		{ nullptr, 0, 0 }, { "Import vCard...", PeopleWindow::kMsgImportVCard, 0 },
		{ "Export vCard...", PeopleWindow::kMsgExportVCard, 0 }, { nullptr, 0, 0 },
		{ "Quit", B_QUIT_REQUESTED, 'Q' } };
	const ItemRow edit[] = { { "Undo", kMsgUndo, 'Z' }, { nullptr, 0, 0 }, { "Cut", B_CUT, 'X' },
		{ "Copy", B_COPY, 'C' }, { "Paste", B_PASTE, 'V' }, { "Select All", kMsgSelectAll, 'A' } };
	const ItemRow misc[]
	    = { { "Preferences...", kMsgShowPreferences, 0 }, { "About...", B_ABOUT_REQUESTED, 0 },
		      { "Sync Settings...", SyncSettingsWindow::kMsgShowSyncSettings, 0 },
		      { nullptr, 0, 0 }, { "Create Language Folder", kMsgCreateLanguageFolder, 0 } };
	// The length travels beside the pointer because an array reached through a pointer no longer
	// knows its size.
	const struct {
		const char* title;
		const ItemRow* rows;
		size_t count;
	} menus[] = { { "File", file, std::size(file) }, { "Edit", edit, std::size(edit) },
		{ "Misc", misc, std::size(misc) } };
	// The ASSERT macros leave a function with a plain return, so this lambda has to return void,
	// unlike those elsewhere that return 0. A failed ASSERT ends only the lambda.
	Locked(window, [&] {
		ASSERT_STREQ(window->MenuBar()->Name(), "Main_MenuBar");
		ASSERT_EQ(window->MenuBar()->CountItems(), 3);
		for (int32 m = 0; m < 3; m++) {
			BMenu* menu = window->MenuBar()->SubmenuAt(m);
			EXPECT_STREQ(menu->Superitem()->Label(), menus[m].title);
			// Must hold before the walk below: with fewer items than rows, ItemAt would be asked
			// for a position that does not exist.
			ASSERT_EQ(menu->CountItems(), int32(menus[m].count)) << menus[m].title;
			for (size_t position = 0; position < menus[m].count; position++) {
				const ItemRow& row = menus[m].rows[position];
				BMenuItem* item = menu->ItemAt(int32(position));
				SCOPED_TRACE(std::string(menus[m].title) + " " + std::to_string(position));
				EXPECT_EQ(item->IsSeparator(), row.label == nullptr);
				if (row.label == nullptr)
					continue;
				EXPECT_STREQ(item->Label(), row.label);
				EXPECT_EQ(item->Command(), row.what);
				uint32 modifiers = 0;
				EXPECT_EQ(item->Shortcut(&modifiers), row.shortcut);
				if (row.shortcut != 0) {
					// Save and Save As share the letter S, and only this tells them apart: Save
					// expects B_COMMAND_KEY alone, Save As expects B_COMMAND_KEY with B_SHIFT_KEY.
					EXPECT_EQ(modifiers, B_COMMAND_KEY | row.modifiers);
				}
			}
		}
		// New Person goes to the application, the editing commands to the
		// focus (the preferred handler).
		BLooper* looper = nullptr;
		EXPECT_EQ(Item(window, 0, 0)->Target(&looper), be_app);
		EXPECT_TRUE(Item(window, 1, 2)->Messenger().UsesPreferredTarget());
		EXPECT_TRUE(Item(window, 1, 5)->Messenger().UsesPreferredTarget());
		return;
	});
}

TEST_F(PeopleWindowTest, MenusBeginningEnablesTheItemsThatApply)
{
	std::string path = MakePersonFile("people/Jane", { { "META:name", "Jane" } });
	PeopleWindow* window = OpenWindow(path);
	// Nothing changed, nothing selected and no text to paste, so all six are off. The steps below
	// switch on one reason at a time.
	EXPECT_EQ(MenusBeginning(window), (Enabled { false, false, false, false, false, false }));

	// The file holds only a name, so "Rome" differs from its empty city and turns on Save and
	// Revert. Putting back the empty text turns both off again: what counts is the difference from
	// the stored values, not that an edit took place.
	Edit(window, kFieldCity, "Rome");
	EXPECT_EQ(MenusBeginning(window), (Enabled { true, true, false, false, false, false }));
	Edit(window, kFieldCity, "");
	EXPECT_EQ(MenusBeginning(window), (Enabled { false, false, false, false, false, false }));

	// A selection counts in any field, shown or hidden.
	gPrefs->fFieldVisibility[kFieldName] = false;
	Locked(window, [&] {
		// Selects "Ja" of "Jane", which is enough for Cut and Copy. Save stays off, since
		// selecting changes no text.
		window->View()->FieldAt(kFieldName)->TextView()->Select(0, 2);
		return 0;
	});
	EXPECT_EQ(MenusBeginning(window), (Enabled { false, false, false, true, true, false }));
	Locked(window, [&] {
		// Start equal to end is only a caret, so Cut and Copy must go off again; the next check
		// relies on that to see Paste alone.
		window->View()->FieldAt(kFieldName)->TextView()->Select(1, 1);
		return 0;
	});

	ASSERT_TRUE(be_clipboard->Lock());
	be_clipboard->Clear();
	BClipboard::SetPlainText(be_clipboard->Data(), "pasted");
	be_clipboard->Commit();
	be_clipboard->Unlock();
	EXPECT_EQ(MenusBeginning(window), (Enabled { false, false, false, false, false, true }));
	ASSERT_TRUE(be_clipboard->Lock());
	be_clipboard->Clear();
	// The clipboard is not empty now but holds a number and no text, so Paste must be off: having
	// some data is not enough.
	be_clipboard->Data()->AddInt32("number", 3);
	be_clipboard->Commit();
	be_clipboard->Unlock();
	EXPECT_FALSE(MenusBeginning(window).paste);
}

TEST_F(PeopleWindowTest, TheLanguageFolderItemGoesOnceTheFolderExists)
{
	PeopleWindow* window = OpenWindow();
	// Counts separators as well: three items, a separator and the language-folder item make 5.
	auto miscCount = [&] {
		return Locked(window, [&] { return window->MenuBar()->SubmenuAt(2)->CountItems(); });
	};
	MenusBeginning(window);
	EXPECT_EQ(miscCount(), 5);
	// Posted, as the menu item would do it, so the folder is made on the window's thread; the
	// flush waits for that before the disk is looked at.
	window->PostMessage(kMsgCreateLanguageFolder);
	headless::Flush(window);
	EXPECT_TRUE(std::filesystem::is_directory(LanguageFolder()));
	EXPECT_TRUE(gPrefs->fLanguageFolderExists);
	EXPECT_EQ(miscCount(), 5) << "the item stays until a menu opens";
	MenusBeginning(window);
	// From 5 to 3: the separator above the item goes with it. The second call checks that the
	// removal happens once and does not take two more items.
	EXPECT_EQ(miscCount(), 3);
	MenusBeginning(window);
	EXPECT_EQ(miscCount(), 3);
	// A window made while the folder exists never has the item.
	PeopleWindow* later = OpenWindow();
	EXPECT_EQ(Locked(later, [&] { return later->MenuBar()->SubmenuAt(2)->CountItems(); }), 3);
}

// One row of the close test. The answer is the index of the alert's button: 0 cancels, 1 drops the
// changes, 2 saves. The written flag is compared only for a person with a file, and panelShown
// only when the window stays open.
struct CloseCase {
	const char* label;
	bool withFile;
	int32 answer;
	bool closes;
	bool written;
	bool panelShown;
};

std::ostream&
operator<<(std::ostream& out, const CloseCase& c)
{
	// GoogleTest prints a parameter through this operator, so a failure shows the case's label and
	// not its raw bytes.
	return out << c.label;
}

class PeopleWindowClose : public PeopleWindowTest,
                          public testing::WithParamInterface<CloseCase> { };

TEST_P(PeopleWindowClose, TheCloseQuestionsAnswers)
{
	const CloseCase& c = GetParam();
	// An empty path makes OpenWindow show a new person.
	std::string path = c.withFile ? MakePersonFile("people/Jane", { { "META:name", "Jane" } }) : "";
	PeopleWindow* window = OpenWindow(path);
	if (!c.withFile)
		Edit(window, kFieldName, "Jane");
	// This edit is what makes the window ask. A new person also gets the name "Jane" above, so
	// that the same question text fits all rows.
	Edit(window, kFieldCity, "Rome");
	// Taken while the window still lives. A messenger can be asked later whether its looper is
	// gone, while the window pointer must not be used after the window has closed. The same goes
	// for the alert below.
	BMessenger messenger(window);
	window->PostMessage(B_QUIT_REQUESTED);
	BAlert* alert = WaitForAlert();
	ASSERT_NE(alert, nullptr);
	EXPECT_STREQ(alert->Text(), "Do you want to save changes to the 'Jane' Person file?");
	ASSERT_EQ(alert->CountButtons(), 3);
	BMessenger alertMessenger(alert);
	ClickAlertButton(alert, c.answer);
	// The window acts on the answer as soon as the alert is gone; once it
	// has handled what came after, it has either gone or stays.
	ASSERT_TRUE(WaitGone(alertMessenger));
	if (c.closes)
		EXPECT_TRUE(WaitGone(messenger));
	else
		EXPECT_EQ(headless::Flush(window), B_OK) << "the window closed";
	if (c.withFile) {
		std::string city;
		bool stored = ReadXattr(path, "META:city", &city);
		// Strings are stored with their NUL, so "Rome" takes 5 bytes. A missing attribute counts
		// as not written, which is what Cancel and DontSave expect, because Jane's file never had
		// a city.
		EXPECT_EQ(stored && city == std::string("Rome\0", 5), c.written);
	}
	if (!c.closes) {
		headless::Flush(window);
		// A window that stayed open must still know its unsaved change: neither Cancel nor opening
		// the panel may count as saving.
		EXPECT_TRUE(Locked(window, [&] { return window->View()->CheckSave(); }));
		bool panel = Locked(window,
		    [&] { return window->SavePanel() != nullptr && window->SavePanel()->IsShowing(); });
		EXPECT_EQ(panel, c.panelShown);
	}
}

// Saving a new person has no file to write to, so that row keeps the window open and shows the
// panel. Labels become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, PeopleWindowClose,
    testing::Values(CloseCase { "Cancel", true, 0, false, false, false },
        CloseCase { "DontSave", true, 1, true, false, false },
        CloseCase { "Save", true, 2, true, true, false },
        CloseCase { "SaveANewPerson", false, 2, false, false, true },
        CloseCase { "DontSaveANewPerson", false, 1, true, false, false }),
    [](const testing::TestParamInfo<CloseCase>& info) { return info.param.label; });

TEST_F(PeopleWindowTest, AnUnchangedWindowClosesWithoutAsking)
{
	PeopleWindow* window = OpenWindow();
	BMessenger messenger(window);
	window->PostMessage(B_QUIT_REQUESTED);
	// If the window asked, it would wait for an answer and still be there when the wait times out.
	EXPECT_TRUE(WaitGone(messenger));
}

TEST_F(PeopleWindowTest, TheQuestionTakesTheNameAsTextNotAsFormat)
{
	PeopleWindow* window = OpenWindow();
	// If the finished text went through a printf-style call again, %s, %n and %d would be taken as
	// directives; the name must come out letter for letter.
	Edit(window, kFieldName, "100%s %n%d");
	window->PostMessage(B_QUIT_REQUESTED);
	BAlert* alert = WaitForAlert();
	ASSERT_NE(alert, nullptr);
	EXPECT_STREQ(alert->Text(), "Do you want to save changes to the '100%s %n%d' Person file?");
	// Button 0 cancels, so the window is still there to be flushed.
	ClickAlertButton(alert, 0);
	headless::Flush(window);
}

TEST_F(PeopleWindowTest, SaveOnANewPersonOpensThePanelInPeople)
{
	PeopleWindow* window = OpenWindow();
	Edit(window, kFieldName, "Jane/Doe");
	window->PostMessage(kMsgSave);
	headless::Flush(window);
	ASSERT_TRUE(WaitUntil([&] {
		return Locked(window,
		    [&] { return window->SavePanel() != nullptr && window->SavePanel()->IsShowing(); });
	}));
	// The test itself never makes this folder, so its existence shows that the program did.
	EXPECT_TRUE(std::filesystem::is_directory(Home() + "/people"));
	// The panel has a window of its own with its own lock. Its pointer is fetched under the person
	// window's lock, which is released before the panel is locked.
	FilePanelWindow* panel = Locked(
	    window, [&] { return static_cast<FilePanelWindow*>(window->SavePanel()->Window()); });
	Locked(panel, [&] {
		// A slash cannot be part of a file name, so the name "Jane/Doe" is proposed as "Jane-Doe".
		EXPECT_STREQ(panel->SaveText(), "Jane-Doe");
		EXPECT_EQ(panel->Folder(), Home() + "/people");
		return 0;
	});
}

TEST_F(PeopleWindowTest, TheChosenFileIsCreatedTypedAndSaved)
{
	std::filesystem::create_directories(Home() + "/people");
	std::string existing = MakePersonFile("people/Old", { { "META:nickname", "was here" } });
	// An attribute the person window knows nothing about, written straight to disk. If it
	// survives, choosing an existing file reused that file and did not put a bare new one in its
	// place. The "user." prefix is the one ReadXattr adds.
	ASSERT_EQ(setxattr(existing.c_str(), "user.other", "keep", 4, 0), 0);
	const struct {
		const char* name;
		const char* path;
		bool keepsOther;
	} cases[] = { { "Jane Doe", "people/Jane Doe", false }, { "Old", "people/Old", true } };
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		PeopleWindow* window = OpenWindow();
		Edit(window, kFieldName, "Jane");
		BMessage answer = PanelAnswer(c.name);
		window->PostMessage(&answer);
		headless::Flush(window);
		std::string path = Home() + "/" + c.path;
		std::string type;
		ASSERT_TRUE(ReadXattr(path, "mime_type", &type));
		EXPECT_EQ(type, "application/x-person");
		std::string name;
		ASSERT_TRUE(ReadXattr(path, "META:name", &name));
		EXPECT_EQ(name, std::string("Jane\0", 5));
		std::string other;
		EXPECT_EQ(ReadXattr(path, "other", &other), c.keepsOther);
		// The title follows the person's name, not the file's: it is "Jane" for both "Jane Doe"
		// and "Old".
		EXPECT_EQ(Title(window), "Jane");
		EXPECT_FALSE(Locked(window, [&] { return window->View()->CheckSave(); }));
		EXPECT_TRUE(window->ShowsFile(RefFor(path)));
		// From now on Save writes there without asking.
		Edit(window, kFieldCity, "Rome");
		window->PostMessage(kMsgSave);
		headless::Flush(window);
		std::string city;
		ASSERT_TRUE(ReadXattr(path, "META:city", &city));
		EXPECT_EQ(city, std::string("Rome\0", 5));
		// The answer was posted without a panel, so null here proves that the second save did not
		// need to open one.
		EXPECT_EQ(Locked(window, [&] { return window->SavePanel(); }), nullptr);
		headless::Quit(window);
	}
}

TEST_F(PeopleWindowTest, AFileThatCannotBeCreatedIsReported)
{
	std::filesystem::create_directories(Home() + "/people");
	StopIndex();
	PeopleWindow* window = OpenWindow();
	Edit(window, kFieldName, "Jane");
	BMessage answer = PanelAnswer("Jane");
	{
		// The fault is armed only within this block. The alert is awaited inside it, because the
		// window's thread makes the failing call some time after the post; leaving earlier could
		// disarm the fault too soon.
		StorageFault fault(kCallOpen, 2, ENOSPC);
		window->PostMessage(&answer);
		std::string text = DismissAlert();
		// Searching backwards from position 0 can match only at the start, so this means "begins
		// with" and leaves the rest of the message free.
		EXPECT_EQ(text.rfind("Could not create Jane", 0), 0u) << text;
	}
	headless::Flush(window);
	// The window must not adopt a file it failed to create: it keeps its unsaved change and the
	// title of a new person.
	EXPECT_FALSE(window->ShowsFile(RefFor(Home() + "/people/Jane")));
	EXPECT_TRUE(Locked(window, [&] { return window->View()->CheckSave(); }));
	EXPECT_EQ(Title(window), "New Person");

	// A name that leads elsewhere is no file name, whoever sends it.
	std::filesystem::create_directories(Home() + "/people/sub");
	// The folder people/sub exists, so a missing folder cannot be the reason for the alert; the
	// slash in the name is.
	BMessage sneaky = PanelAnswer("sub/Jane");
	window->PostMessage(&sneaky);
	std::string text = DismissAlert();
	EXPECT_EQ(text.rfind("Could not create sub/Jane", 0), 0u) << text;
	headless::Flush(window);
	EXPECT_FALSE(std::filesystem::exists(Home() + "/people/sub/Jane"));
}

// A save through the panel that fails leaves the window as it was and no
// empty Person file behind; a file chosen to be replaced keeps its values.
TEST_F(PeopleWindowTest, AFailedSaveThroughThePanelLeavesNoFileBehind)
{
	std::filesystem::create_directories(Home() + "/people");
	MakePersonFile("people/Old", { { "META:nickname", "was here" } });
	const struct {
		const char* name;
		bool existed;
	} cases[] = { { "Jane", false }, { "Old", true } };
	StopIndex();
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::string path = Home() + "/people/" + c.name;
		PeopleWindow* window = OpenWindow();
		Edit(window, kFieldName, "Jane");
		// Remembered before the attempt, to compare with the title after the failure.
		std::string title = Title(window);
		BMessage answer = PanelAnswer(c.name);
		{
			// Here the rename fails, not the open as in the test above, and the alert speaks of
			// saving instead of creating.
			StorageFault fault(kCallRename, 1, EIO, -1);
			window->PostMessage(&answer);
			std::string text = DismissAlert();
			EXPECT_EQ(text.rfind("Could not save the Person file", 0), 0u) << text;
		}
		headless::Flush(window);
		// "Jane" did not exist and must not be left behind; "Old" did and must still be there.
		EXPECT_EQ(std::filesystem::exists(path), c.existed);
		std::string nickname;
		EXPECT_EQ(ReadXattr(path, "META:nickname", &nickname), c.existed);
		if (c.existed) {
			// Eight characters and the stored NUL make 9 bytes: the old value is whole, not cut or
			// emptied.
			EXPECT_EQ(nickname, std::string("was here\0", 9));
		}
		EXPECT_FALSE(window->ShowsFile(RefFor(path)));
		EXPECT_EQ(Title(window), title);
		EXPECT_TRUE(Locked(window, [&] { return window->View()->CheckSave(); }));

		// Nothing was saved, so Save asks where again.
		window->PostMessage(kMsgSave);
		ASSERT_TRUE(WaitUntil([&] {
			return Locked(window,
			    [&] { return window->SavePanel() != nullptr && window->SavePanel()->IsShowing(); });
		}));
		headless::Quit(window);
	}
}

TEST_F(PeopleWindowTest, AnswersWithoutFolderChangeNothing)
{
	PeopleWindow* window = OpenWindow();
	BMessage answer(B_SAVE_REQUESTED);
	answer.AddString("name", "Jane");
	window->PostMessage(&answer);
	// Nothing exists at this path, so whatever RefFor gives back, there is no folder behind it.
	// The first answer lacks the folder entry altogether.
	entry_ref gone = RefFor(Home() + "/missing/x");
	BMessage bad(B_SAVE_REQUESTED);
	bad.AddRef("directory", &gone);
	bad.AddString("name", "Jane");
	window->PostMessage(&bad);
	headless::Flush(window);
	EXPECT_EQ(Title(window), "New Person");
	EXPECT_FALSE(std::filesystem::exists(Home() + "/Jane"));
}

} // namespace

namespace {

using namespace person_test;

// A press of Ctrl carries both bits here; the menu shortcuts checked above are bound to
// B_COMMAND_KEY.
const uint32 kCtrl = B_COMMAND_KEY | B_CONTROL_KEY;

// Sends keys through the in-memory screen, so that focus, shortcuts and menus take their real
// path, where the first fixture sets texts directly.
class PeopleWindowKeysTest : public PersonFixture {
protected:
	std::string Field(PeopleWindow* window, int32 index)
	{
		return Locked(window, [&] { return std::string(window->View()->GetField(index)); });
	}

	// Flushes the window after the key, so the window must survive it. A key that closes the
	// window has to be injected without this helper.
	void Type(PeopleWindow* window, const std::string& bytes, uint32 modifiers = 0)
	{
		headless::Start()->InjectKey(headless::Surface(window), bytes, modifiers);
		headless::Flush(window);
		headless::Flush(window);
	}

	TestReaper fReaper { 60, "a person window keys test" };
};

// Typing at once goes to the name field, in a new window and in one that
// shows a file; with the name hidden, to the first field shown.
TEST_F(PeopleWindowKeysTest, TypingRightAfterOpeningGoesToTheFirstField)
{
	std::string path = MakePersonFile("people/Ann", { { "META:name", "Ann" } });
	for (std::string file : { std::string(), path }) {
		SCOPED_TRACE(file.empty() ? "a new person" : file);
		PeopleWindow* window = OpenWindow(file);
		Type(window, "Bo");
		// "AnnBo" shows that the caret starts behind the existing text and that the text is not
		// selected, or typing would have replaced it.
		EXPECT_EQ(Field(window, kFieldName), file.empty() ? "Bo" : "AnnBo");
		headless::Quit(window);
	}
	// Set before the window is made, so that the window opens with the name field already hidden.
	gPrefs->fFieldVisibility[kFieldName] = false;
	PeopleWindow* window = OpenWindow();
	Type(window, "Co");
	EXPECT_EQ(Field(window, kFieldName), "");
	EXPECT_EQ(Field(window, kFieldNickname), "Co");
	gPrefs->fFieldVisibility[kFieldName] = true;
	headless::Quit(window);
}

TEST_F(PeopleWindowKeysTest, CtrlShiftSOpensTheSavePanelAndCtrlWCloses)
{
	PeopleWindow* window = OpenWindow();
	// Shift makes this Save As and not Save. The panel opens even though the new person is empty
	// and unchanged.
	Type(window, "s", kCtrl | B_SHIFT_KEY);
	EXPECT_TRUE(Locked(window,
	    [&] { return window->SavePanel() != nullptr && window->SavePanel()->IsShowing(); }));
	BMessenger messenger(window);
	// The window closes: nothing waits on it but the end.
	headless::Start()->InjectKey(headless::Surface(window), "w", kCtrl);
	// Nothing was typed into a field, so no close question holds the window back.
	EXPECT_TRUE(WaitGone(messenger));
}

TEST_F(PeopleWindowKeysTest, AltWithAMenusLetterOpensItAndTypesNothing)
{
	PeopleWindow* window = OpenWindow();
	Type(window, "e", B_OPTION_KEY);
	EXPECT_TRUE(Locked(window, [&] { return window->MenuBar()->IsMenuOpen(); }));
	// Index 1 is Edit, the menu whose letter was pressed.
	EXPECT_EQ(Locked(window, [&] { return window->MenuBar()->HighlightedIndex(); }), 1);
	Type(window, std::string(1, B_ESCAPE));
	EXPECT_TRUE(WaitUntil(
	    [&] { return !Locked(window, [&] { return window->MenuBar()->IsMenuOpen(); }); }));
	Type(window, "x");
	// Exactly "x": neither the "e" nor the Escape reached the field, and the focus is back in it
	// once the menu has closed.
	EXPECT_EQ(Field(window, kFieldName), "x");
	headless::Quit(window);
}

} // namespace

namespace {

using namespace person_test;

TEST_F(PeopleWindowKeysTest, SpaceOpensTheFocusedGroupButtonAndAltLeavesItsMenuAlone)
{
	PeopleWindow* window = OpenWindow();
	BMenuField* group = Locked(window, [&] {
		BMenuField* field = window->View()->GroupField();
		// Without this the space would go to the name field, which has the focus in a new window.
		field->MakeFocus(true);
		return field;
	});
	ASSERT_NE(group, nullptr);
	Type(window, std::string(1, B_SPACE));
	ASSERT_TRUE(Locked(window, [&] { return group->IsMenuOpen(); }));
	// Alt with a title's letter while the group menu is open opens no
	// second menu.
	Type(window, "f", B_OPTION_KEY);
	EXPECT_FALSE(Locked(window, [&] { return window->MenuBar()->IsMenuOpen(); }));
	// Escape must still reach the group menu, which shows that the Alt key press did not take the
	// keyboard away from it.
	Type(window, std::string(1, B_ESCAPE));
	EXPECT_TRUE(WaitUntil([&] { return !Locked(window, [&] { return group->IsMenuOpen(); }); }));
	headless::Quit(window);
}

} // namespace
