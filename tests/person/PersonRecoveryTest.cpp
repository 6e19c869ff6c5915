// A person window and its recovery file: a changed person is kept, and
// saving, reverting, typing the old text back or closing with Don't Save
// remove the file while a cancelled close keeps it. A recovered person
// comes back marked changed and asks whether to keep its values.
#include "person/PersonRecovery.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

#include <app/AppDefs.h>
#include <interface/Alert.h>
#include <interface/PushButton.h>

#include "PeopleWindowTestSupport.h"
#include "base/MessageCodes.h"
#include "icon/PeopleBitmapCreator.h"
#include "icon/PeopleZemView.h"
#include "person/PeopleView.h"
#include "person/PeopleWindow.h"
#include "person/TTextControl.h"
#include "recovery/RecoveryFormat.h"
#include "recovery/RecoveryStore.h"

using namespace person_test;

namespace {

// The same three colours that PickColours sends, in the same order, so that a record can be
// compared with what was picked.
const RecoveryColour kPicked[3] = { { 10, 120, 200 }, { 5, 60, 100 }, { 2, 30, 50 } };

// Gives each test its own recovery store below the fixture's root folder. The windows write to
// that store, and the tests read the record files back from disk.
class PersonRecoveryTest : public PersonFixture {
protected:
	void SetUp() override
	{
		PersonFixture::SetUp();
		fStore = std::make_shared<RecoveryStore>(Root() + "/state/people-zem");
	}

	void TearDown() override
	{
		PersonFixture::TearDown();
		fStore.reset();
	}

	// Opens a person from a file, or a new person when the path is empty, in which case the window
	// gets a null ref. The store is set before Show, because showing a window starts its loop.
	PeopleWindow* Open(const std::string& path = "")
	{
		entry_ref ref = path.empty() ? entry_ref() : RefFor(path);
		auto* window = new PeopleWindow(
		    BRect(19, 19, 400, 100), "New Person", path.empty() ? nullptr : &ref);
		window->SetRecoveryStore(fStore);
		window->Show();
		headless::Flush(window);
		return window;
	}

	void Edit(PeopleWindow* window, int32 index, const char* text)
	{
		Locked(window, [&] {
			window->View()->FieldAt(index)->SetText(text);
			return 0;
		});
		// The window notes the change at the end of its loop's turn.
		headless::Flush(window);
	}

	// Changes the icon colours by posting the message that carries them, so the window handles it
	// in its own loop. The flush waits for that before the test goes on.
	static void PickColours(PeopleWindow* window)
	{
		PeopleBitmapCreator colours;
		colours.SetColours(rgb_color { 10, 120, 200, 255 }, rgb_color { 5, 60, 100, 255 },
		    rgb_color { 2, 30, 50, 255 });
		BMessage applied(kMsgColourApplied);
		colours.Archive(&applied);
		window->PostMessage(&applied);
		headless::Flush(window);
	}

	// The record name is read from the live window, so call this before anything that may close
	// it.
	std::string RecordPath(PeopleWindow* window)
	{
		std::string name = Locked(window, [&] { return window->Recovery().Name(); });
		return fStore->Folder() + "/" + name;
	}

	// The record on disk once everything pending is written; nullopt when
	// there is none.
	std::optional<RecoveryRecord> Kept(const std::string& path)
	{
		// Writes may still be pending in the store, so without the flush a test could read an old
		// record or miss a new one.
		fStore->Flush();
		std::ifstream in(path, std::ios::binary);
		if (!in)
			return std::nullopt;
		std::stringstream bytes;
		bytes << in.rdbuf();
		RecoveryRecord record;
		std::string owner;
		std::string why;
		// A record that can't be decoded fails the test here with the decoder's reason, but the
		// function still returns.
		EXPECT_EQ(RecoveryFormat::Decode(bytes.str(), &record, &owner, &why), B_OK) << why;
		return record;
	}

	static std::string Title(PeopleWindow* window)
	{
		return Locked(window, [&] { return std::string(window->Title()); });
	}

	std::shared_ptr<RecoveryStore> fStore;
	TestReaper fReaper { 60, "a person recovery test" };
};

TEST_F(PersonRecoveryTest, AChangedPersonIsKeptWithItsFileAndColours)
{
	std::string path = MakePersonFile("people/Jane", { { "META:name", "Jane" } });
	PeopleWindow* window = Open(path);
	EXPECT_FALSE(Locked(window, [&] { return window->Recovery().IsKept(); }))
	    << "an unchanged person needs no record";
	Edit(window, kFieldCity, "Rome");
	PickColours(window);
	std::optional<RecoveryRecord> kept = Kept(RecordPath(window));
	ASSERT_TRUE(kept.has_value());
	// The record holds the whole person, not just the edited fields: the name was never changed
	// and is there too.
	EXPECT_EQ(kept->fields[kFieldName], "Jane");
	EXPECT_EQ(kept->fields[kFieldCity], "Rome");
	EXPECT_EQ(kept->path, path);
	for (int32 i = 0; i < 3; i++)
		EXPECT_EQ(kept->colours[i], kPicked[i]) << "colour " << i;
}

// One way for a changed person to end. withFile chooses between a person on disk and a new one,
// closes tells whether the action must end the window, and kept tells whether the record must
// still be there afterwards.
struct EndCase {
	const char* label;
	bool withFile;
	bool pickColours;
	std::function<void(PeopleWindow*)> action;
	bool closes;
	bool kept;
};

// Lets the test framework print a case by its label when it fails.
std::ostream&
operator<<(std::ostream& out, const EndCase& c)
{
	return out << c.label;
}

// Presses the button and waits until the alert has gone, so that nothing
// else meets it while it deletes itself.
void
Press(BAlert* alert, int32 button)
{
	// Taken before the click, because the alert deletes itself once it is answered. The messenger
	// can still be asked about it then, while the pointer can't be used.
	BMessenger messenger(alert);
	ClickAlertButton(alert, button);
	EXPECT_TRUE(WaitGone(messenger));
}

// Asks the window to close and answers its question. Button 0 cancels the close and button 1
// closes without saving.
void
Answer(PeopleWindow* window, int32 button)
{
	window->PostMessage(B_QUIT_REQUESTED);
	BAlert* alert = WaitForAlert();
	ASSERT_NE(alert, nullptr);
	Press(alert, button);
}

class PersonRecoveryEnds : public PersonRecoveryTest,
                           public testing::WithParamInterface<EndCase> { };

// Makes a change, checks that it was recorded, runs the action and looks for the record again. The
// first check matters: without it, a record that was never written would pass for one that was
// removed.
TEST_P(PersonRecoveryEnds, TheRecordGoesOnlyWithTheChanges)
{
	const EndCase& c = GetParam();
	std::string path = c.withFile ? MakePersonFile("people/Jane", { { "META:name", "Jane" } }) : "";
	PeopleWindow* window = Open(path);
	// Both this and the record path are taken while the window exists, since the action may delete
	// it.
	BMessenger messenger(window);
	Edit(window, kFieldCity, "Rome");
	if (c.pickColours)
		PickColours(window);
	std::string record = RecordPath(window);
	ASSERT_TRUE(Kept(record).has_value());
	c.action(window);
	// A question would keep the window from closing.
	if (c.closes)
		EXPECT_TRUE(WaitGone(messenger));
	else
		headless::Flush(window);
	std::optional<RecoveryRecord> kept = Kept(record);
	EXPECT_EQ(kept.has_value(), c.kept);
	// Applies to the case that reverts the fields but keeps picked colours. The colours are still
	// unsaved, so the record stays, but its city is empty again because the file never had one.
	if (kept.has_value() && c.pickColours) {
		EXPECT_EQ(kept->colours[0], kPicked[0]);
		EXPECT_EQ(kept->fields[kFieldCity], "") << "the record follows the revert";
	}
}

INSTANTIATE_TEST_SUITE_P(Table, PersonRecoveryEnds,
    testing::Values(EndCase { "Saved", true, false,
                        [](PeopleWindow* w) { w->PostMessage(kMsgSave); }, false, false },
        EndCase { "Reverted", true, false, [](PeopleWindow* w) { w->PostMessage(kMsgRevert); },
            false, false },
        EndCase { "TypedBack", true, false,
            [](PeopleWindow* w) {
	            // An empty city is what the file holds, so this undoes the edit without any save
	            // or revert command.
	            Locked(w, [&] {
		            w->View()->FieldAt(kFieldCity)->SetText("");
		            return 0;
	            });
            },
            false, false },
        EndCase {
            "ClosedWithDontSave", true, false, [](PeopleWindow* w) { Answer(w, 1); }, true, false },
        EndCase { "NewPersonClosedWithDontSave", false, false,
            [](PeopleWindow* w) { Answer(w, 1); }, true, false },
        EndCase {
            "CloseCancelled", true, false, [](PeopleWindow* w) { Answer(w, 0); }, false, true },
        EndCase { "RevertedButColoursChanged", true, true,
            [](PeopleWindow* w) { w->PostMessage(kMsgRevert); }, false, true },
        EndCase { "ClosedWithoutQuestions", true, false,
            [](PeopleWindow* w) {
	            // Must come before the quit request. Otherwise the window would ask about its
	            // changes and stay open. The record is kept here, because nobody chose to drop the
	            // changes.
	            w->QuitWithoutQuestions();
	            w->PostMessage(B_QUIT_REQUESTED);
            },
            true, true }),
    [](const testing::TestParamInfo<EndCase>& info) { return info.param.label; });

// The answer is the index of the alert button: 0 keeps the recovered values, 1 discards them.
struct RecoverCase {
	const char* label;
	int32 answer;
};

class PersonRecoveryAnswers : public PersonRecoveryTest,
                              public testing::WithParamInterface<RecoverCase> { };

TEST_P(PersonRecoveryAnswers, ARecoveredPersonAsksWhetherToKeepIt)
{
	// The file says Oslo and the record says Rome, so the city shows which of the two the window
	// is using.
	std::string path
	    = MakePersonFile("people/Jane", { { "META:name", "Jane" }, { "META:city", "Oslo" } });
	RecoveryRecord record;
	record.fields[kFieldName] = "Jane";
	record.fields[kFieldCity] = "Rome";
	std::copy(std::begin(kPicked), std::end(kPicked), record.colours.begin());
	record.path = path;
	std::string name = fStore->NewRecordName();
	// The record is on disk before the window opens, so that a Discard has a file to remove.
	fStore->Put(name, record);
	fStore->Flush();

	entry_ref ref = RefFor(path);
	auto* window = new PeopleWindow(BRect(19, 19, 400, 100), "New Person", &ref);
	window->SetRecoveryStore(fStore);
	// Recover comes after the store is set and before Show, so the window already holds the
	// recovered values when its loop starts.
	window->Recover(name, record);
	window->Show();
	BAlert* alert = WaitForAlert();
	ASSERT_NE(alert, nullptr);
	EXPECT_NE(std::string(alert->Text()).find("changes to 'Jane' were saved"), std::string::npos)
	    << alert->Text();
	ASSERT_EQ(alert->CountButtons(), 2);
	EXPECT_STREQ(Locked(alert, [&] { return alert->ButtonAt(0)->Label(); }), "Keep");
	EXPECT_STREQ(Locked(alert, [&] { return alert->ButtonAt(1)->Label(); }), "Discard");
	// The star marks unsaved changes. It is there before the question is answered.
	EXPECT_EQ(Title(window), "*Jane");
	EXPECT_EQ(
	    Locked(window, [&] { return std::string(window->View()->GetField(kFieldCity)); }), "Rome");

	Press(alert, GetParam().answer);
	bool discarded = GetParam().answer == 1;
	// The window learns of the answer through its own loop, some time after the alert has gone, so
	// the title is polled and not checked once.
	ASSERT_TRUE(WaitUntil([&] { return Title(window) == (discarded ? "Jane" : "*Jane"); }))
	    << Title(window);
	headless::Flush(window);
	Locked(window, [&] {
		PeopleView* view = window->View();
		EXPECT_STREQ(view->GetField(kFieldCity), discarded ? "Oslo" : "Rome");
		EXPECT_EQ(view->CheckSave(), !discarded);
		rgb_color skin;
		view->IconPanel()->Model()->GetColours(&skin, nullptr, nullptr);
		// One colour component is enough to tell the recovered skin from the file's. It must match
		// after Keep and differ after Discard.
		EXPECT_EQ(skin.blue == kPicked[0].blue, !discarded);
		return 0;
	});
	// Keeping the values doesn't save them to the person's file, so the record has to stay.
	// Discarding removes it.
	EXPECT_EQ(Kept(fStore->Folder() + "/" + name).has_value(), !discarded);
}

INSTANTIATE_TEST_SUITE_P(Table, PersonRecoveryAnswers,
    testing::Values(RecoverCase { "Keep", 0 }, RecoverCase { "Discard", 1 }),
    [](const testing::TestParamInfo<RecoverCase>& info) { return info.param.label; });

// The record is handed to the window but never put in the store, so the file found at the end was
// written by the window itself.
TEST_F(PersonRecoveryTest, ARecoveredPersonWhoseFileWentBecomesANewOne)
{
	RecoveryRecord record;
	record.fields[kFieldName] = "Jane";
	record.path = Home() + "/people/gone";
	std::string name = fStore->NewRecordName();
	auto* window = new PeopleWindow(BRect(19, 19, 400, 100), "New Person", nullptr);
	window->SetRecoveryStore(fStore);
	window->Recover(name, record);
	window->Show();
	BAlert* alert = WaitForAlert();
	ASSERT_NE(alert, nullptr);
	std::string text = alert->Text();
	EXPECT_NE(text.find("'" + record.path + "'"), std::string::npos) << text;
	EXPECT_NE(text.find("saved as a new person"), std::string::npos) << text;
	Press(alert, 0);
	headless::Flush(window);
	// From now on it is kept as the new person it has become.
	std::optional<RecoveryRecord> kept = Kept(fStore->Folder() + "/" + name);
	ASSERT_TRUE(kept.has_value());
	// The path of the lost file is dropped from the record. An empty path is what marks a new
	// person.
	EXPECT_EQ(kept->path, "");
	EXPECT_EQ(kept->fields[kFieldName], "Jane");
}

} // namespace
