// The person view's behaviour: the title mark, SetField in both modes,
// GetField's range, what Save writes (and leaves alone), saves that fail
// and keep the person changed, read-only files, and the group menu's items.
#include "person/PeopleView.h"

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include <interface/Alert.h>
#include <interface/Bitmap.h>
#include <interface/MenuItem.h>
#include <interface/PopUpMenu.h>
#include <interface/TextView.h>
#include <storage/AttributeIndex.h>
#include <storage/Node.h>
#include <storage/NodeInfo.h>
#include <storage/StorageIO.h>

#include "PeopleWindowTestSupport.h"
#include "base/MessageCodes.h"
#include "icon/PeopleZemView.h"
#include "person/GroupNames.h"
#include "person/PeopleWindow.h"
#include "person/TTextControl.h"
#include "prefs/Preferences.h"

using namespace person_test;

namespace {

// Opens person windows, with or without a file behind them, drives them with keys, messages and
// direct calls, and compares the fields, the changed state, the title and the stored attributes
// with what is expected. The helpers reach the view through Locked, and queued keys and messages
// are flushed before a result is read. Storage errors come from StorageFault objects that live in
// a block of their own, so the steps after the block run without them. A refused save leaves an
// alert behind, which the test fetches and clicks away itself. The group menu tests also depend on
// the attribute index filling up in the background.
class PeopleViewTest : public PersonFixture {
protected:
	PeopleView* View(PeopleWindow* window) { return window->View(); }

	// The title is copied into a string inside Locked, so the caller never holds a pointer to text
	// that a later save or edit may replace.
	std::string Title(PeopleWindow* window)
	{
		return Locked(window, [&] { return std::string(window->Title()); });
	}

	// Stands for "has unsaved changes" in these tests: true after typing, false after a revert or
	// a successful save.
	bool CheckSave(PeopleWindow* window)
	{
		return Locked(window, [&] { return window->View()->CheckSave(); });
	}

	// The index must be a valid field: GetField gives null outside the range, and a string cannot
	// be built from null.
	std::string Field(PeopleWindow* window, int32 index)
	{
		return Locked(window, [&] { return std::string(window->View()->GetField(index)); });
	}

	// Types into a field as the user does.
	void TypeInto(PeopleWindow* window, int32 index, const std::string& bytes)
	{
		Locked(window, [&] {
			// The key is injected into the window's surface, not into a field, so the focus
			// decides which field gets it.
			window->View()->FieldAt(index)->MakeFocus(true);
			return 0;
		});
		headless::Start()->InjectKey(headless::Surface(window), bytes);
		headless::Flush(window);
		headless::Flush(window);
	}

	// Calls the view directly, so the status comes back to the test. A save that fails returns
	// before its alert is answered; the caller then has to fetch and close the alert.
	status_t Save(PeopleWindow* window)
	{
		return Locked(window, [&] { return window->View()->Save(); });
	}

	TestReaper fReaper { 60, "a person view test" };
};

TEST_F(PeopleViewTest, TheTitleIsMarkedOnceKeptByRevertAndClearedBySave)
{
	std::string path = MakePersonFile("people/Jane", { { "META:name", "Jane" } });
	PeopleWindow* window = OpenWindow(path);
	EXPECT_EQ(Title(window), "Jane");
	TypeInto(window, kFieldCity, "P");
	EXPECT_EQ(Title(window), "*Jane");
	// The field already differs from the file here. A mark added on every edit would give
	// "**Jane".
	TypeInto(window, kFieldCity, "aris");
	EXPECT_EQ(Title(window), "*Jane");
	EXPECT_TRUE(CheckSave(window));

	window->PostMessage(kMsgRevert);
	headless::Flush(window);
	EXPECT_EQ(Field(window, kFieldCity), "");
	EXPECT_FALSE(CheckSave(window));
	// Revert clears the changed state but leaves the star, so the title and CheckSave disagree at
	// this point on purpose.
	EXPECT_EQ(Title(window), "*Jane");

	// The typed text lands behind the existing "Jane", and the save then takes the new name "Jane
	// Doe" as the title, without the star.
	TypeInto(window, kFieldName, " Doe");
	ASSERT_EQ(Save(window), B_OK);
	EXPECT_EQ(Title(window), "Jane Doe");
	EXPECT_FALSE(CheckSave(window));
	TypeInto(window, kFieldCity, "X");
	EXPECT_EQ(Title(window), "*Jane Doe");
}

// One call of SetField: the text in the file, the selection made before the call, the arguments,
// and the result.
struct SetFieldCase {
	const char* label;
	std::string before;
	int32 selectStart;
	int32 selectEnd;
	bool replace;
	const char* value;
	// Null stands for the old text followed by ",Neighbours", which is put together in the loop
	// because the old text is itself built at run time.
	const char* after;
	// Expected of CheckSave, of TitleMarked and of the star in the window title alike. Replacing
	// counts as already saved, adding counts as an edit.
	bool changed;
};

TEST_F(PeopleViewTest, SetFieldReplacesOrAdds)
{
	const SetFieldCase cases[] = {
		{ "replace takes the value as saved", "old", 0, 0, true, "new", "new", false },
		{ "replace with a selection", "old", 0, 2, true, "new", "new", false },
		{ "adding to an empty field", "", 0, 0, false, "Friends", "Friends", true },
		{ "adding after a comma", "a", 0, 0, false, "Work", "a,Work", true },
		{ "adding replaces the selection", "Friends,Work", 0, 7, false, "Club", "Club,Work", true },
		{ "adding beyond what may be typed", std::string(250, 'g'), 0, 0, false, "Neighbours",
		    nullptr, true },
	};
	for (const SetFieldCase& c : cases) {
		SCOPED_TRACE(c.label);
		const std::string& before = c.before;
		std::string after = c.after != nullptr ? c.after : before + ",Neighbours";
		// The file has no name attribute, so the title checked below is the file's own name,
		// "Case". Each pass writes the same path again and quits its window at the end.
		std::string path = MakePersonFile("people/Case", { { "META:group", before } });
		PeopleWindow* window = OpenWindow(path);
		Locked(window, [&] {
			PeopleView* view = window->View();
			// In "Friends,Work" the range 0 to 7 covers "Friends" and leaves ",Work", so adding
			// "Club" gives "Club,Work" without a second comma. An empty selection at 0 does not
			// mean inserting there: "a" becomes "a,Work".
			view->FieldAt(kFieldGroup)->TextView()->Select(c.selectStart, c.selectEnd);
			view->SetField(kFieldGroup, c.value, c.replace);
			// The longest case ends at 250 + 1 + 10 = 261 bytes and must arrive uncut, although
			// typing could not produce it.
			EXPECT_EQ(std::string(view->GetField(kFieldGroup)), after);
			EXPECT_EQ(view->CheckSave(), c.changed);
			EXPECT_EQ(view->TitleMarked(), c.changed);
			return 0;
		});
		EXPECT_EQ(Title(window), std::string(c.changed ? "*" : "") + "Case");
		headless::Quit(window);
	}
}

TEST_F(PeopleViewTest, SetFieldFromAnotherThreadLocksTheWindow)
{
	PeopleWindow* window = OpenWindow();
	// The other thread calls the window's SetField without locking anything itself. The test must
	// not hold the window's lock during the join, or both threads would wait for each other.
	std::thread other([&] { window->SetField(kFieldEmail, "jane@example.org"); });
	other.join();
	EXPECT_EQ(Field(window, kFieldEmail), "jane@example.org");
	EXPECT_FALSE(CheckSave(window));
}

TEST_F(PeopleViewTest, GetFieldOutsideTheFieldsIsNull)
{
	PeopleWindow* window = OpenWindow();
	Locked(window, [&] {
		// Valid indexes run from 0 to 13, so this is the first one past the end.
		EXPECT_EQ(window->View()->GetField(14), nullptr);
		EXPECT_EQ(window->View()->GetField(-1), nullptr);
		EXPECT_NE(window->View()->GetField(13), nullptr);
		return 0;
	});
}

TEST_F(PeopleViewTest, SaveWritesEveryFieldAndBothIconsAndNothingElse)
{
	std::string path
	    = MakePersonFile("people/Jane", { { "META:name", "Jane" }, { "META:fax", "555" } });
	// An attribute the person view does not know, which the save has to leave as it is. The
	// "user." prefix is the Linux namespace; ReadXattr below is given the name without it.
	ASSERT_EQ(setxattr(path.c_str(), "user.other", "keep", 4, 0), 0);
	PeopleWindow* window = OpenWindow(path);
	EXPECT_EQ(Field(window, kFieldFax), "555");
	Locked(window, [&] {
		// A field emptied by the user must overwrite the old "555" with an empty string; skipping
		// empty fields would leave the old number in the file.
		window->View()->FieldAt(kFieldFax)->SetText("");
		window->View()->FieldAt(kFieldCity)->SetText("abc");
		return 0;
	});
	ASSERT_EQ(Save(window), B_OK);

	BNode node(path.c_str());
	for (int32 index = 0; index < kPersonFieldCount; index++) {
		const char* attribute = kPersonAttributes[index];
		std::string expected = index == kFieldName ? "Jane" : index == kFieldCity ? "abc" : "";
		// Strings are stored with their closing zero byte, so "abc" takes four bytes and an empty
		// field takes one.
		expected.push_back('\0');
		attr_info info;
		ASSERT_EQ(node.GetAttrInfo(attribute, &info), B_OK) << attribute;
		EXPECT_EQ(info.type, B_STRING_TYPE) << attribute;
		// Filled with x so that a read that fails or comes up short shows as a difference instead
		// of passing for zero bytes.
		std::string stored(size_t(info.size), 'x');
		node.ReadAttr(attribute, B_STRING_TYPE, 0, stored.data(), stored.size());
		EXPECT_EQ(stored, expected) << attribute;
	}
	attr_info large;
	attr_info mini;
	ASSERT_EQ(node.GetAttrInfo("BEOS:L:STD_ICON", &large), B_OK);
	ASSERT_EQ(node.GetAttrInfo("BEOS:M:STD_ICON", &mini), B_OK);
	EXPECT_EQ(large.size, 1024);
	EXPECT_EQ(mini.size, 256);
	std::string other;
	ASSERT_TRUE(ReadXattr(path, "other", &other));
	EXPECT_EQ(other, "keep");
	std::string mime;
	EXPECT_FALSE(ReadXattr(path, "mime_type", &mime)) << "a plain save sets no type";
	struct stat st;
	ASSERT_EQ(stat(path.c_str(), &st), 0);
	// The person lives in the attributes alone; the content of the file stays empty.
	EXPECT_EQ(st.st_size, 0);
}

// How many writes a save makes, so that faults can hit the first, a middle
// and the last of them.
int32
WritesPerSave(PeopleWindow* window)
{
	// The limit is far beyond what a save reaches, so this object fails nothing and serves as a
	// counter. The save itself is real and leaves the person unchanged afterwards.
	StorageFault count(kCallSetXattr, 1 << 30, ENOSPC);
	Locked(window, [&] { return window->View()->Save(); });
	return count.Seen();
}

struct FailureCase {
	const char* label;
	// Which write fails: 0 the first, 1 the middle, 2 the last.
	int32 which;
	int error;
	status_t expected;
};

TEST_F(PeopleViewTest, AFailedSaveSaysWhyAndKeepsThePersonChanged)
{
	const FailureCase cases[] = {
		// A full attribute space alone is absorbed by the companion store, so
		// these are faults nothing can absorb.
		{ "disk error at the first write", 0, EIO, B_IO_ERROR },
		{ "disk error halfway", 1, EIO, B_IO_ERROR },
		{ "quota reached at the last write", 2, EDQUOT, BStatusFromErrno(EDQUOT) },
		{ "no permission", 0, EACCES, B_PERMISSION_DENIED },
	};
	for (const FailureCase& c : cases) {
		SCOPED_TRACE(c.label);
		std::string path = MakePersonFile("people/Full", { { "META:name", "Full" } });
		StopIndex();
		PeopleWindow* window = OpenWindow(path);
		int32 writes = WritesPerSave(window);
		// At least one write for each field and one for each of the two icons.
		ASSERT_GE(writes, kPersonFieldCount + 2);
		// Writes are counted from 1. With 16 writes the first, middle and last are 1, 8 and 16.
		int32 failAt = c.which == 0 ? 1 : c.which == 1 ? writes / 2 : writes;
		// Typed after the counting save, which would otherwise have cleared the changed state this
		// test is about.
		TypeInto(window, kFieldNickname, "F");
		status_t status;
		{
			StorageFault fault(kCallSetXattr, failAt, c.error, -1);
			status = Save(window);
		}
		EXPECT_EQ(status, c.expected);
		BAlert* alert = WaitForAlert();
		ASSERT_NE(alert, nullptr);
		std::string text = alert->Text();
		EXPECT_NE(text.find("'Full'"), std::string::npos) << text;
		EXPECT_NE(text.find(BStatusString(status)), std::string::npos) << text;
		EXPECT_TRUE(CheckSave(window));
		EXPECT_EQ(Title(window), "*Full");
		// Taken before the click, because the alert deletes itself when it closes and its pointer
		// must not be used after that.
		BMessenger alertMessenger(alert);
		ClickAlertButton(alert, 0);
		EXPECT_TRUE(WaitGone(alertMessenger));
		// Once the space is back, the same save goes through.
		EXPECT_EQ(Save(window), B_OK);
		EXPECT_EQ(Title(window), "Full");
		EXPECT_FALSE(CheckSave(window));
		headless::Quit(window);
	}
}

TEST_F(PeopleViewTest, SavingAFileDeletedSinceItOpenedFails)
{
	std::string path = MakePersonFile("people/Gone", { { "META:name", "Gone" } });
	PeopleWindow* window = OpenWindow(path);
	TypeInto(window, kFieldNickname, "G");
	// The window stays open while its file disappears, so the save has to notice the loss by
	// itself.
	ASSERT_EQ(unlink(path.c_str()), 0);
	EXPECT_EQ(Save(window), B_ENTRY_NOT_FOUND);
	BAlert* alert = WaitForAlert();
	ASSERT_NE(alert, nullptr);
	EXPECT_NE(std::string(alert->Text()).find("'Gone'"), std::string::npos);
	EXPECT_TRUE(CheckSave(window));
	BMessenger alertMessenger(alert);
	ClickAlertButton(alert, 0);
	EXPECT_TRUE(WaitGone(alertMessenger));
	// A save to a missing file must not create it again.
	EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PeopleViewTest, AFileOpenedReadOnlyShowsItsValuesAndRefusesSaving)
{
	std::string path
	    = MakePersonFile("people/Locked", { { "META:name", "Locked" }, { "META:zip", "123" } });
	PeopleWindow* window = nullptr;
	StopIndex();
	{
		// The read-write open is refused; the read-only one goes through.
		StorageFault fault(kCallOpen, 1, EACCES);
		// Opened inside the block so that the fault hits the opening; the later save is refused
		// because the view is read-only, not because of the fault.
		window = OpenWindow(path);
	}
	EXPECT_TRUE(Locked(window, [&] { return window->View()->IsReadOnly(); }));
	EXPECT_EQ(Field(window, kFieldZip), "123");
	// A read-only person can still be edited in the window. The save is what gets refused, and the
	// edit stays there as unsaved.
	TypeInto(window, kFieldZip, "4");
	EXPECT_EQ(Save(window), B_PERMISSION_DENIED);
	BAlert* alert = WaitForAlert();
	ASSERT_NE(alert, nullptr);
	BMessenger alertMessenger(alert);
	ClickAlertButton(alert, 0);
	EXPECT_TRUE(WaitGone(alertMessenger));
	EXPECT_TRUE(CheckSave(window));
	std::string zip;
	ASSERT_TRUE(ReadXattr(path, "META:zip", &zip));
	EXPECT_EQ(zip.substr(0, 3), "123");
}

// The second half runs as a user without rights on the file: as root the
// test starts itself again under another user.
TEST_F(PeopleViewTest, AFileWithoutWritePermissionOpensReadOnly)
{
	// Tells the two halves apart. It is unset on the first run; the copy started below finds the
	// path of the prepared file in it and skips the preparation.
	const char* given = std::getenv("ZEM_READ_ONLY_PERSON");
	if (given == nullptr) {
		std::string path = MakePersonFile("people/Mine", { { "META:name", "Mine" } });
		ASSERT_EQ(chmod(path.c_str(), 0444), 0);
		// Root may write a file whatever its mode says, so the check means something only for
		// another user. Without root, this same process goes on to the second half.
		if (geteuid() != 0) {
			setenv("ZEM_READ_ONLY_PERSON", path.c_str(), 1);
		} else {
			// Everything on the way must be reachable by the other user.
			for (const std::string& folder : { Root(), Home(), Home() + "/people" })
				chmod(folder.c_str(), 0755);
			pid_t child = fork();
			ASSERT_GE(child, 0);
			if (child == 0) {
				std::string filter
				    = "--gtest_filter=PeopleViewTest.AFileWithoutWritePermissionOpensReadOnly";
				setenv("ZEM_READ_ONLY_PERSON", path.c_str(), 1);
				// The group has to change first: once the user is no longer root, setgid would be
				// refused. The exit codes 3 and 4 tell a failed change of user from a failed
				// start.
				if (setgid(65534) != 0 || setuid(65534) != 0)
					_exit(3);
				execl("/proc/self/exe", "test_person", filter.c_str(), nullptr);
				_exit(4);
			}
			int status = 0;
			// Polled without blocking, so a child that hangs ends as a failed test and is killed.
			bool ended = WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; });
			if (!ended)
				kill(child, SIGKILL);
			ASSERT_TRUE(ended);
			ASSERT_TRUE(WIFEXITED(status));
			EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged half failed";
			// The parent stops here, as the child has already made the checks below.
			return;
		}
	}
	std::string path = std::getenv("ZEM_READ_ONLY_PERSON");
	PeopleWindow* window = OpenWindow(path);
	EXPECT_TRUE(Locked(window, [&] { return window->View()->IsReadOnly(); }));
	EXPECT_EQ(Field(window, kFieldName), "Mine");
	TypeInto(window, kFieldCity, "Rome");
	EXPECT_EQ(Save(window), B_PERMISSION_DENIED);
	BAlert* alert = WaitForAlert();
	ASSERT_NE(alert, nullptr);
	EXPECT_NE(std::string(alert->Text()).find("'Mine'"), std::string::npos);
	BMessenger alertMessenger(alert);
	ClickAlertButton(alert, 0);
	EXPECT_TRUE(WaitGone(alertMessenger));
	EXPECT_TRUE(CheckSave(window));
	// Lets a repeated run in the same process begin with the first half again.
	unsetenv("ZEM_READ_ONLY_PERSON");
}

struct MenuItemState {
	std::string label;
	bool enabled;
	// False for the "none" placeholder, whose message carries no group name.
	bool hasGroup;
};

std::vector<MenuItemState>
GroupItems(PeopleWindow* window)
{
	return Locked(window, [&] {
		// The menu is rebuilt and read under one lock, and its items are copied, since the next
		// rebuild replaces them.
		window->View()->BuildGroupMenu();
		BPopUpMenu* menu = window->View()->GroupPopUpMenu();
		std::vector<MenuItemState> items;
		// ItemAt returns null past the last item, which ends the loop.
		for (int32 index = 0; BMenuItem* item = menu->ItemAt(index); index++) {
			const char* group = item->Message()->GetString("group");
			EXPECT_EQ(item->Message()->what, kMsgGroupChosen);
			if (group != nullptr) {
				EXPECT_EQ(std::string(group), item->Label());
			}
			items.push_back({ item->Label(), item->IsEnabled(), group != nullptr });
		}
		return items;
	});
}

TEST_F(PeopleViewTest, TheGroupMenuListsTheGroupsOfTheHomeFolder)
{
	PeopleWindow* window = OpenWindow();
	std::vector<MenuItemState> none = GroupItems(window);
	ASSERT_EQ(none.size(), 1u);
	EXPECT_EQ(none[0].label, "none");
	EXPECT_FALSE(none[0].enabled);
	EXPECT_FALSE(none[0].hasGroup);

	MakePersonFile("people/Jane", { { "META:group", "Friends" } });
	MakePersonFile("people/John", { { "META:group", "Work,  Friends" } });
	MakePersonFile("people/Ann", { { "META:group", "band" } });
	// Files written by others reach the index through change notices.
	std::vector<MenuItemState> items;
	EXPECT_TRUE(WaitUntil([&] {
		items = GroupItems(window);
		// Four entries in three files make three items: "Friends" occurs twice, and the blanks
		// after the comma in "Work,  Friends" are not part of the name.
		return items.size() == 3;
	}));
	std::vector<std::string> labels;
	for (const MenuItemState& item : items) {
		labels.push_back(item.label);
		EXPECT_TRUE(item.enabled) << item.label;
		EXPECT_TRUE(item.hasGroup) << item.label;
	}
	// Capitals come before small letters, as in a byte comparison, so "band" follows "Work".
	EXPECT_EQ(labels, (std::vector<std::string> { "Friends", "Work", "band" }));
	// Built afresh each time: nothing left over.
	EXPECT_EQ(GroupItems(window).size(), 3u);
}

// The window never walks the disk for its menu: while the index's first
// walk is held up, the menu shows what the walk has found, and the next
// opening after the walk shows the rest.
TEST_F(PeopleViewTest, TheGroupMenuShowsWhatTheFirstWalkFoundSoFar)
{
	MakePersonFile("a/Jane", { { "META:group", "Friends" } });
	MakePersonFile("gate/z/John", { { "META:group", "Work" } });
	// Guards the two flags below, which the test and the index's walking thread share: the walker
	// sets atGate, the test sets open.
	std::mutex lock;
	std::condition_variable changed;
	bool atGate = false;
	bool open = false;
	AttributeIndexConfig config = GroupNames::IndexConfig();
	// As on the very first run: no cache to answer from.
	config.cacheFile.clear();
	// With a single thread, holding it at the gate holds the whole walk.
	config.threads = 1;
	const std::string gate = std::filesystem::canonical(Home() + "/gate/z").string();
	// The hook refers to local variables of this test, so the walk must be past the gate before
	// the function returns; the wait for kComplete sees to that.
	config.folderHook = [&](const std::string& folder) {
		if (folder != gate)
			return;
		std::unique_lock<std::mutex> guard(lock);
		atGate = true;
		changed.notify_all();
		changed.wait(guard, [&] { return open; });
	};
	AttributeIndex::StopDefault();
	ASSERT_EQ(AttributeIndex::StartDefault(config), B_OK);
	{
		std::unique_lock<std::mutex> guard(lock);
		// Once the walker is at the gate, a/Jane has been read and gate/z/John has not.
		ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return atGate; }));
	}
	PeopleWindow* window = OpenWindow();
	std::vector<MenuItemState> items = GroupItems(window);
	ASSERT_EQ(items.size(), 1u);
	EXPECT_EQ(items[0].label, "Friends");
	{
		std::lock_guard<std::mutex> guard(lock);
		// Set under the lock, so the walker cannot test the flag and then miss the notification.
		open = true;
	}
	changed.notify_all();
	ASSERT_TRUE(AttributeIndex::Default()->WaitForState(IndexState::kComplete, 10000000));
	items = GroupItems(window);
	ASSERT_EQ(items.size(), 2u);
	EXPECT_EQ(items[1].label, "Work");
}

TEST_F(PeopleViewTest, ChoosingAGroupAddsItToTheGroupField)
{
	MakePersonFile("people/Jane", { { "META:group", "Friends" } });
	PeopleWindow* window = OpenWindow();
	BMessage chosen(kMsgGroupChosen);
	chosen.AddString("group", "Friends");
	window->PostMessage(&chosen);
	window->PostMessage(&chosen);
	// Carries no group name, as the "none" item would send, and must leave the field alone.
	window->PostMessage(kMsgGroupChosen);
	headless::Flush(window);
	// Adding does not look for duplicates: the first message fills the empty field, the second
	// appends a comma and the same name.
	EXPECT_EQ(Field(window, kFieldGroup), "Friends,Friends");
	EXPECT_TRUE(CheckSave(window));
	EXPECT_EQ(Title(window), "*New Person");
}

} // namespace
