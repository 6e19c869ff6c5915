// The application object, run for real: the command-line table (one window
// per call, files opening windows of their own, the empty window when
// nothing opened any), cascading, later launches handing over, and a file
// that is shown already being brought to the front instead of opened twice.
#include "app/PeopleZemApp.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>

#include <app/AppDefs.h>
#include <app/LaunchChannel.h>
#include <interface/Alert.h>
#include <interface/StringView.h>
#include <storage/EntryRef.h>
#include <storage/Node.h>
#include <support/ProcessStamp.h>

#include "base/MessageCodes.h"
#include "cards/VCardWorker.h"
#include "common/Headless.h"
#include "common/ScratchHome.h"
#include "contacts/ContactsWindow.h"
#include "person/PeopleView.h"
#include "person/PeopleWindow.h"
#include "person/TTextControl.h"
#include "prefs/Preferences.h"
#include "recovery/RecoveryFormat.h"
#include "recovery/RecoveryStore.h"

namespace {

// Runs the application object against a headless backend and a scratch home, and looks at the
// windows, alerts and files that result. StepApp feeds itself one kMsgStep at a time, so a test's
// steps run in the application's own thread, between the messages they cause; DropApp and SyncApp
// wait for a particular message instead. Steps copy what they see into the test's variables
// through ShownWindows and WaitForAlerts, and the checks run after Run has returned, when the
// windows are gone.
constexpr uint32 kMsgStep = FourCC("tSTP");

// What a test sees of one person window.
struct Shown {
	std::string title;
	std::string file;
	// Holds just the fields with text, so an expected map lists what is set and thereby demands
	// that the other fields are empty.
	std::map<int32, std::string> fields;
	BPoint where;
	bool changed = false;
	int32 surface = 0;
};

std::vector<Shown>
ShownWindows(BApplication* app)
{
	std::vector<Shown> shown;
	// WindowAt gives null past the last window, which ends the loop.
	for (int32 index = 0; BWindow* window = app->WindowAt(index); index++) {
		PeopleWindow* person = dynamic_cast<PeopleWindow*>(window);
		// Alerts and other kinds of window are passed over, as is a person window that can no
		// longer be locked. The view may be read only while its window is locked.
		if (person == nullptr || !person->Lock())
			continue;
		Shown one;
		one.title = person->Title();
		for (int32 field = 0; field < kPersonFieldCount; field++) {
			std::string text = person->View()->GetField(field);
			if (!text.empty())
				one.fields[field] = text;
		}
		one.where = person->Frame().LeftTop();
		one.changed = person->View()->CheckSave();
		one.surface = headless::Surface(person);
		person->Unlock();
		shown.push_back(one);
	}
	return shown;
}

// Runs the steps one by one in the application's thread after
// ReadyToRun, then quits.
class StepApp : public PeopleZemApp {
public:
	void ReadyToRun() override
	{
		// The base class opens the windows of the launch first, so the first step already finds
		// them.
		PeopleZemApp::ReadyToRun();
		PostMessage(kMsgStep);
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kMsgStep) {
			PeopleZemApp::MessageReceived(message);
			return;
		}
		if (fNext < fSteps.size())
			fSteps[fNext++](this);
		// The next step is posted after the current one has run, so it queues behind whatever that
		// step posted. A step can therefore hand words over and the following step sees the
		// windows they opened.
		if (fNext < fSteps.size())
			PostMessage(kMsgStep);
		else if (fFinish != 0)
			PostMessage(fFinish);
	}

	// A later start of the program handing its words over.
	void HandOver(const std::vector<std::string>& words, const std::string& startupId = "")
	{
		// Built from the same parts as a real handover: the words in order, the program's name
		// first, the working folder and, if there is one, the startup id. It is posted, so it
		// takes effect after the calling step has returned.
		BMessage message(LaunchChannel::kMsgHandOver);
		for (const std::string& word : words)
			message.AddString("argv", word);
		message.AddString("cwd", "/");
		if (!startupId.empty())
			message.AddString("startup_id", startupId);
		PostMessage(&message);
	}

	std::vector<std::function<void(StepApp*)>> fSteps;
	size_t fNext = 0;
	// How the application ends after the last step (0: the steps end it);
	// a changed person would ask its question at B_QUIT_REQUESTED, with
	// nobody there to answer.
	uint32 fFinish = B_QUIT_REQUESTED;
};

// The alerts on the screen at this moment.
std::vector<std::string>
AlertTexts(BApplication* app)
{
	std::vector<std::string> texts;
	for (int32 index = 0; BWindow* window = app->WindowAt(index); index++) {
		BAlert* alert = dynamic_cast<BAlert*>(window);
		// An alert that is no longer running has been answered, or has not been shown yet, and
		// does not count.
		if (alert != nullptr && alert->IsRunning())
			texts.push_back(alert->Text());
	}
	return texts;
}

// Waits, in the application's thread, until count alerts show.
std::vector<std::string>
WaitForAlerts(BApplication* app, size_t count)
{
	std::vector<std::string> texts;
	// The condition stores each look in texts, so the caller gets the last one even when too few
	// alerts came; the callers check the count themselves.
	WaitUntil([&] { return (texts = AlertTexts(app)).size() >= count; });
	return texts;
}

class PeopleZemAppTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_NE(headless::Start(), nullptr);
		ASSERT_FALSE(fScratch.Root().empty());
	}

	std::string Person(const std::string& name, const std::string& fullName)
	{
		std::string path = fScratch.Home() + "/" + name;
		// Creates an empty file. The person's data lives in attributes, which need the file to
		// exist first.
		std::ofstream(path).flush();
		BNode(path.c_str())
		    .WriteAttr("META:name", B_STRING_TYPE, 0, fullName.c_str(), fullName.size() + 1);
		return path;
	}

	std::string RecoveryFolder() const { return fScratch.State() + "/people-zem"; }

	// A recovery file as a program that has ended left it.
	void PlantRecord(const std::string& name, const RecoveryRecord& record, time_t changed)
	{
		std::filesystem::create_directories(RecoveryFolder());
		std::string path = RecoveryFolder() + "/" + name;
		std::ofstream(path, std::ios::binary)
		    << RecoveryFormat::Encode(record, "a People.zem long gone");
		// Sets access and modification time alike, after the temporary stream above has closed the
		// file, so that the writing itself cannot change the time again.
		struct timespec times[2] = { { changed, 0 }, { changed, 0 } };
		utimensat(AT_FDCWD, path.c_str(), times, 0);
	}

	std::optional<RecoveryRecord> Record(const std::string& name, std::string* owner)
	{
		std::ifstream in(RecoveryFolder() + "/" + name, std::ios::binary);
		if (!in)
			return std::nullopt;
		std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		RecoveryRecord record;
		std::string why;
		// A missing file and one that does not decode both come back as nullopt. The owner read
		// from the file goes to the caller beside the record.
		if (RecoveryFormat::Decode(bytes, &record, owner, &why) != B_OK)
			return std::nullopt;
		return record;
	}

	ScratchHome fScratch { "app-test" };
	TestReaper fReaper { 60, "an application test" };
};

struct LaunchCase {
	const char* label;
	std::vector<std::string> words;
	// Per window in the order opened: its title and the fields set.
	std::vector<Shown> windows;
};

// Fills in the title and the fields, which is what a table row states; place and changed mark are
// checked by one rule for all rows.
Shown
Window(const char* title, std::map<int32, std::string> fields = {})
{
	Shown shown;
	shown.title = title;
	shown.fields = std::move(fields);
	return shown;
}

TEST_F(PeopleZemAppTest, TheCommandLineTable)
{
	std::string jane = Person("Jane", "Jane Doe");
	std::string john = Person("John", "John Roe");
	// Words that assign fields share one window, which opens ahead of the files' windows even when
	// a file is named first. Words that neither assign a field nor name a usable file leave the
	// usual empty window.
	const LaunchCase cases[] = {
		{ "nothing opens the empty window", {}, { Window("New Person") } },
		{ "the nickname is not the name", { "META:nickname Nick" },
		    { Window("New Person", { { kFieldNickname, "Nick" } }) } },
		{ "a word only has to begin with the name", { "META:named Jane", "META:stateline NY" },
		    { Window("New Person", { { kFieldName, "Jane" }, { kFieldState, "NY" } }) } },
		{ "values keep their blanks", { "META:address 1 Main Street", "META:city  Two" },
		    { Window(
		        "New Person", { { kFieldAddress, "1 Main Street" }, { kFieldCity, " Two" } }) } },
		{ "the later word wins", { "META:zip 1", "META:email a@b", "META:zip 2" },
		    { Window("New Person", { { kFieldZip, "2" }, { kFieldEmail, "a@b" } }) } },
		{ "words naming no field open nothing", { "hello", "/no/such/file", "META:name" },
		    { Window("New Person") } },
		{ "files open windows of their own", { jane, john },
		    { Window("Jane", { { kFieldName, "Jane Doe" } }),
		        Window("John", { { kFieldName, "John Roe" } }) } },
		{ "values never go into a file's window", { jane, "META:group Friends" },
		    { Window("New Person", { { kFieldGroup, "Friends" } }),
		        Window("Jane", { { kFieldName, "Jane Doe" } }) } },
		{ "a file given twice opens once", { jane, jane },
		    { Window("Jane", { { kFieldName, "Jane Doe" } }) } },
	};
	for (const LaunchCase& c : cases) {
		SCOPED_TRACE(c.label);
		// The first word stands for the program's path, so the row's own words start after it.
		std::vector<std::string> words = { "/usr/bin/people-zem" };
		words.insert(words.end(), c.words.begin(), c.words.end());
		std::vector<Shown> shown;
		{
			// Each row runs an application of its own, destroyed at the end of this block before
			// the next row makes another. The list of windows is kept outside because it is
			// checked later.
			StepApp app;
			app.SetLaunchArguments(words);
			app.fSteps.push_back([&](StepApp* self) { shown = ShownWindows(self); });
			app.Run();
			EXPECT_EQ(app.CountWindows(), 0);
		}
		// Must stop the test on a mismatch, because the loop below indexes both lists with one
		// counter.
		ASSERT_EQ(shown.size(), c.windows.size());
		for (size_t index = 0; index < shown.size(); index++) {
			EXPECT_EQ(shown[index].title, c.windows[index].title) << "window " << index;
			EXPECT_EQ(shown[index].fields, c.windows[index].fields) << "window " << index;
			// Fields filled from the command line or from a file do not count as changes by the
			// user.
			EXPECT_FALSE(shown[index].changed) << "window " << index;
			// Each window opens 20 further right and down than the one before: 19, 39, 59. The
			// count starts again with each application.
			EXPECT_EQ(shown[index].where, BPoint(19 + 20 * index, 19 + 20 * index))
			    << "window " << index;
		}
	}
}

TEST_F(PeopleZemAppTest, LaterLaunchesOpenWindowsOfTheirOwnAndBringShownFilesForward)
{
	std::string jane = Person("Jane", "Jane Doe");
	std::vector<std::vector<Shown>> seen;
	int32 active = -1;
	StepApp app;
	app.SetLaunchArguments({ "people-zem", jane });
	auto look = [&](StepApp* self) { seen.push_back(ShownWindows(self)); };
	// Looks and handovers alternate: a handover is only posted in its step, so its effect is seen
	// in the look after it.
	app.fSteps = {
		look,
		[&](StepApp* self) {
		    self->HandOver({ "people-zem", "META:name Ann", "META:city Oslo" });
		},
		look,
		[&](StepApp* self) {
		    self->HandOver({ "people-zem", "META:fax 1" });
		},
		look,
		[&](StepApp* self) {
		    self->HandOver({ "people-zem", jane });
		},
		look,
		[&](StepApp*) {
		    HeadlessBackend* backend = headless::Start();
		    // Jane's window was opened at launch and is still the first in the list. Its surface
		    // identifies it to the backend.
		    int32 janeSurface = seen.back()[0].surface;
		    // The activation is waited for, not read once, as it need not have reached the backend
		    // by the time this step runs.
		    bool front = WaitUntil([&] { return backend->ActiveSurface() == janeSurface; });
		    active = front ? 0 : -1;
		},
	};
	app.Run();
	ASSERT_EQ(seen.size(), 4u);
	EXPECT_EQ(seen[0].size(), 1u);
	ASSERT_EQ(seen[1].size(), 2u);
	EXPECT_EQ(seen[1][1].fields,
	    (std::map<int32, std::string> { { kFieldName, "Ann" }, { kFieldCity, "Oslo" } }));
	// The cascade goes on across launches: the launch's window took 19, this one takes 39 and the
	// next 59.
	EXPECT_EQ(seen[1][1].where, BPoint(39, 39));
	ASSERT_EQ(seen[2].size(), 3u);
	EXPECT_EQ(seen[2][2].fields, (std::map<int32, std::string> { { kFieldFax, "1" } }));
	EXPECT_EQ(seen[2][2].where, BPoint(59, 59));
	EXPECT_EQ(seen[3].size(), 3u) << "a shown file is not opened twice";
	EXPECT_EQ(active, 0) << "the shown file's window comes to the front";
}

TEST_F(PeopleZemAppTest, ALaterStartWithoutWordsBringsTheLastActiveWindowForward)
{
	std::string jane = Person("Jane", "Jane Doe");
	std::string john = Person("John", "John Roe");
	HeadlessBackend* backend = headless::Start();
	std::vector<Shown> shown;
	bool janeInFront = false;
	bool newOpened = false;
	std::vector<std::string> completed;
	LaunchActivation used;
	StepApp app;
	app.SetLaunchArguments({ "people-zem", jane, john });
	// The backend's list may hold startups completed earlier, so the later wait looks for growth
	// beyond this number.
	size_t completedBefore = backend->CompletedStartups().size();
	app.fSteps = {
		[&](StepApp* self) {
		    shown = ShownWindows(self);
		    // The user worked in Jane last; John, newer, lies above it.
		    backend->InjectActivated(shown[0].surface, true);
		    backend->InjectActivated(shown[0].surface, false);
		    // The application has to have noted Jane as the window last active before the
		    // handover; otherwise the choice could still fall on John.
		    WaitUntil([&] {
			    return self->LastActiveWindow([](BWindow*) { return true; })
			        == BMessenger(self->WindowAt(0));
		    });
		    // Puts John in front, so that the front window and the one used last differ and the
		    // test can tell which of them the application picks.
		    backend->ActivateSurface(shown[1].surface);
		    self->HandOver({ "people-zem" }, "menu_TIME7");
		},
		[&](StepApp* self) {
		    // Waits for both effects of the handover, the raised window and the ended startup
		    // notification, since they are read right after.
		    janeInFront = WaitUntil([&] {
			    return backend->ActiveSurface() == shown[0].surface
			        && backend->CompletedStartups().size() > completedBefore;
		    });
		    used = backend->ActivationOf(shown[0].surface);
		    completed = backend->CompletedStartups();
		    // With every window gone, a new person opens instead.
		    for (size_t count = shown.size(); count > 0; count--)
			    headless::Quit(self->WindowMessengerAt(0));
		    // No window may be left when the next start arrives, or that window would be brought
		    // forward and no new person opened.
		    WaitUntil([&] { return self->CountWindows() == 0; });
		    self->HandOver({ "people-zem" });
		},
		[&](StepApp* self) {
		    newOpened = WaitUntil([&] { return ShownWindows(self).size() == 1; })
		        && ShownWindows(self)[0].title == "New Person";
		},
	};
	app.Run();
	EXPECT_TRUE(janeInFront) << "the window used last did not come to the front";
	EXPECT_EQ(used.startupId, "menu_TIME7");
	ASSERT_GT(completed.size(), completedBefore);
	EXPECT_EQ(completed.back(), "menu_TIME7") << "the startup notification was not ended";
	// Ended once exactly: a second completion of the same id would also leave it last in the list.
	EXPECT_EQ(std::count(completed.begin(), completed.end(), "menu_TIME7"), 1);
	EXPECT_TRUE(newOpened);
}

TEST_F(PeopleZemAppTest, NewWindowsStayInsideTheWorkArea)
{
	HeadlessBackend* backend = headless::Start();
	// Both edges of a BRect belong to it, so this area is 800 by 600.
	BRect area(0, 0, 799, 599);
	backend->SetWorkArea(area);
	std::vector<BRect> frames;
	StepApp app;
	app.SetLaunchArguments({ "people-zem" });
	// With the launch's own window this makes 25. The last would start at 19 + 24 * 20 = 499,
	// which leaves just 100 of the area's height below it.
	for (int step = 0; step < 24; step++)
		app.fSteps.push_back([](StepApp* self) { self->NewWindow(nullptr); });
	app.fSteps.push_back([&](StepApp* self) {
		for (int32 index = 0; BWindow* window = self->WindowAt(index); index++) {
			// A window that cannot be locked adds no frame, which the count after the run then
			// shows.
			if (window->Lock()) {
				frames.push_back(window->Frame());
				window->Unlock();
			}
		}
	});
	app.Run();
	// The backend outlives this application, so the area set above must not stay behind for other
	// tests.
	backend->SetWorkArea(BRect());
	ASSERT_EQ(frames.size(), 25u);
	for (size_t index = 0; index < frames.size(); index++) {
		EXPECT_TRUE(area.Contains(frames[index]))
		    << "window " << index << " at " << frames[index].left << "," << frames[index].top;
	}
	// The cascade itself goes on as before: the last frame was moved back.
	EXPECT_EQ(app.NextFrame().LeftTop(), BPoint(19 + 25 * 20, 19 + 25 * 20));
}

TEST_F(PeopleZemAppTest, NewPersonAndBroadcastsReachTheWindows)
{
	std::vector<Shown> shown;
	bool prefsExist = false;
	{
		// The application is destroyed at the end of this block, which is when the preferences go;
		// the check for null stands after it.
		StepApp app;
		app.SetLaunchArguments({ "people-zem" });
		app.fSteps = {
			[&](StepApp* self) {
			    prefsExist = gPrefs != nullptr;
			    self->PostMessage(kMsgNewPerson);
			},
			[&](StepApp* self) {
			    // A translation re-lays out every window; they stay unchanged.
			    self->PostMessage(kMsgTranslate);
			    self->PostMessage(kMsgUpdatePreviousIcons);
			},
			[&](StepApp* self) {
			    // Waits until each window has worked off its messages, so the broadcasts have had
			    // their effect before the windows are read.
			    for (int32 index = 0; BWindow* window = self->WindowAt(index); index++)
				    window->Sync();
			    shown = ShownWindows(self);
			},
		};
		app.Run();
	}
	EXPECT_TRUE(prefsExist);
	EXPECT_EQ(gPrefs, nullptr) << "the application deletes the preferences";
	ASSERT_EQ(shown.size(), 2u);
	EXPECT_EQ(shown[1].title, "New Person");
	EXPECT_EQ(shown[1].where, BPoint(39, 39));
	EXPECT_FALSE(shown[1].changed);
}

TEST_F(PeopleZemAppTest, RecoveredPersonsOpenOnceEachMarkedChangedWithTheirAlerts)
{
	std::string jane = Person("Jane", "Jane Doe");
	RecoveryRecord janesChanges;
	janesChanges.fields[kFieldName] = "Jane Doe";
	janesChanges.fields[kFieldCity] = "Rome";
	// The path ties these changes to Jane's file. The record without a path opens as a new person.
	janesChanges.path = jane;
	RecoveryRecord newPerson;
	newPerson.fields[kFieldName] = "Ada";
	// Opened oldest first.
	PlantRecord("person-00000000000000a2", janesChanges, 1000);
	// The names sort the other way round from the times, so opening by name would put Ada first
	// and fail the order checked below.
	PlantRecord("person-00000000000000a1", newPerson, 2000);

	std::vector<Shown> shown;
	std::vector<std::string> alerts;
	StepApp app;
	// The recovered file is also named on the command line: one window.
	app.SetLaunchArguments({ "people-zem", jane });
	app.fSteps = { [&](StepApp* self) {
		alerts = WaitForAlerts(self, 2);
		shown = ShownWindows(self);
	} };
	// Both windows hold unsaved changes, so an ordinary quit would stop to ask about them.
	app.fFinish = PeopleZemApp::kMsgQuitWithoutQuestions;
	testing::internal::CaptureStdout();
	app.Run();
	testing::internal::GetCapturedStdout();

	ASSERT_EQ(shown.size(), 2u);
	// The asterisk marks unsaved changes. The city comes from the recovery record, as the file
	// itself holds only the name.
	EXPECT_EQ(shown[0].title, "*Jane");
	EXPECT_EQ(shown[0].fields,
	    (std::map<int32, std::string> { { kFieldName, "Jane Doe" }, { kFieldCity, "Rome" } }));
	EXPECT_TRUE(shown[0].changed);
	EXPECT_EQ(shown[1].title, "*New Person");
	EXPECT_EQ(shown[1].fields, (std::map<int32, std::string> { { kFieldName, "Ada" } }));
	EXPECT_TRUE(shown[1].changed);
	ASSERT_EQ(alerts.size(), 2u);
	// The order in which the alerts were listed is not part of the test; sorted, the one naming
	// Ada comes before the one naming Jane.
	std::sort(alerts.begin(), alerts.end());
	EXPECT_NE(alerts[0].find("'Ada'"), std::string::npos) << alerts[0];
	EXPECT_NE(alerts[1].find("'Jane'"), std::string::npos) << alerts[1];
	// Still there for the next start, and now this program's.
	for (const char* name : { "person-00000000000000a1", "person-00000000000000a2" }) {
		// The planted files named another owner. Finding this process's stamp shows that the
		// running program has taken them over.
		std::string owner;
		EXPECT_TRUE(Record(name, &owner).has_value()) << name;
		EXPECT_EQ(owner, ProcessStamp::Current()) << name;
	}
}

TEST_F(PeopleZemAppTest, ADamagedRecoveryFileIsReportedAndPutAside)
{
	std::filesystem::create_directories(RecoveryFolder());
	std::ofstream(RecoveryFolder() + "/person-00000000000000d0") << "People.zem recovery 1\nend";
	std::vector<Shown> shown;
	std::vector<std::string> alerts;
	StepApp app;
	app.SetLaunchArguments({ "people-zem" });
	app.fSteps = { [&](StepApp* self) {
		alerts = WaitForAlerts(self, 1);
		shown = ShownWindows(self);
	} };
	testing::internal::CaptureStdout();
	app.Run();
	std::string printed = testing::internal::GetCapturedStdout();
	// The file keeps its bytes under a longer name, and the old name is gone. The alert tells the
	// user the new path, while the reason goes to standard output.
	std::string aside = RecoveryFolder() + "/person-00000000000000d0.damaged";
	ASSERT_EQ(alerts.size(), 1u);
	EXPECT_NE(alerts[0].find(aside), std::string::npos) << alerts[0];
	EXPECT_NE(printed.find("cut short"), std::string::npos) << printed;
	EXPECT_TRUE(std::filesystem::exists(aside));
	EXPECT_FALSE(std::filesystem::exists(RecoveryFolder() + "/person-00000000000000d0"));
	ASSERT_EQ(shown.size(), 1u) << "the usual empty window opens";
	EXPECT_EQ(shown[0].title, "New Person");
}

TEST_F(PeopleZemAppTest, QuittingWithoutQuestionsClosesEveryWindowAndKeepsTheChanges)
{
	std::string settings = fScratch.Config() + "/People.zem/People.zem_settings";
	std::string record;
	std::vector<std::string> questions;
	std::string printed;
	{
		// The settings are written while the application is being destroyed, so their absence is
		// checked inside this block and their presence after it.
		StepApp app;
		app.SetLaunchArguments({ "people-zem" });
		PeopleWindow* person = nullptr;
		app.fSteps = {
			[&](StepApp* self) {
			    self->PostMessage(kMsgShowPreferences);
			    // The preferences request is only posted at this point and not yet handled, so the
			    // first window is still the person's.
			    person = dynamic_cast<PeopleWindow*>(self->WindowAt(0));
			    ASSERT_NE(person, nullptr);
			    person->Lock();
			    person->View()->FieldAt(kFieldName)->SetText("Ada");
			    person->Unlock();
			    // The close question holds the window's thread until answered.
			    person->PostMessage(B_QUIT_REQUESTED);
			},
			[&](StepApp* self) {
			    questions = WaitForAlerts(self, 1);
			    // The recovery file's name is read while the window exists, held open by its
			    // unanswered question; it is needed after the application is gone.
			    record = person->Recovery().Name();
			    BMessage quit(PeopleZemApp::kMsgQuitWithoutQuestions);
			    // The signal's number lets the application print the line about being terminated
			    // that is checked below.
			    quit.AddInt32("signal", SIGTERM);
			    self->PostMessage(&quit);
			},
		};
		// The second step posts the quit itself, so nothing more is posted after the last step.
		app.fFinish = 0;
		testing::internal::CaptureStdout();
		app.Run();
		printed = testing::internal::GetCapturedStdout();
		EXPECT_EQ(app.CountWindows(), 0);
		EXPECT_FALSE(std::filesystem::exists(settings)) << "written before the end";
	}
	ASSERT_EQ(questions.size(), 1u);
	EXPECT_NE(questions[0].find("Do you want to save"), std::string::npos);
	EXPECT_NE(printed.find("Terminated: quitting"), std::string::npos) << printed;
	ASSERT_FALSE(record.empty());
	std::string owner;
	std::optional<RecoveryRecord> kept = Record(record, &owner);
	ASSERT_TRUE(kept.has_value());
	EXPECT_EQ(kept->fields[kFieldName], "Ada");
	EXPECT_TRUE(std::filesystem::exists(settings)) << "the settings are written at the end";
}

// Drops files on its first window once it runs; once the import has been
// reported, notes the alerts and windows shown and quits.
class DropApp : public PeopleZemApp {
public:
	void ReadyToRun() override
	{
		PeopleZemApp::ReadyToRun();
		BWindow* window = WindowAt(0);
		// A drop is addressed by the window's token; 0 stands in when there is no window.
		headless::Start()->InjectDrop(window != nullptr ? window->Token() : 0, fDropped);
	}

	void MessageReceived(BMessage* message) override
	{
		// The base class has to handle the message first, because the alert about the import comes
		// from that handling.
		PeopleZemApp::MessageReceived(message);
		if (message->what != VCardWorker::kMsgImported)
			return;
		// The import's and the one about the file left alone.
		fAlerts = WaitForAlerts(this, 2);
		fShown = ShownWindows(this);
		PostMessage(B_QUIT_REQUESTED);
	}

	std::vector<std::string> fDropped;
	std::vector<std::string> fAlerts;
	std::vector<Shown> fShown;
};

TEST_F(PeopleZemAppTest, DroppedVCardsAreImportedPersonsOpenAndOtherFilesAreNamed)
{
	// The ending is in capitals, so the import must accept it without regard to case. The two
	// cards below are what makes the "2 created" in the alert.
	std::string cards = fScratch.Home() + "/cards.VCF";
	std::ofstream(cards) << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nEND:VCARD\r\n"
	                        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\nEND:VCARD\r\n";
	std::string jane = Person("Jane", "Jane Doe");
	// The type attribute marks Jane as a Person file, which is what tells her from notes.txt among
	// dropped files.
	BNode(jane.c_str())
	    .WriteAttr(
	        "BEOS:TYPE", B_MIME_STRING_TYPE, 0, kPersonFileType, strlen(kPersonFileType) + 1);
	// Neither a vCard nor a Person file: a window on it would make it one.
	std::string notes = fScratch.Home() + "/notes.txt";
	std::ofstream(notes) << "remember the milk\n";
	DropApp app;
	app.SetLaunchArguments({ "people-zem" });
	app.fDropped = { cards, notes, jane };
	app.Run();
	ASSERT_EQ(app.fAlerts.size(), 2u);
	std::sort(app.fAlerts.begin(), app.fAlerts.end());
	EXPECT_NE(app.fAlerts[0].find("not opened: notes.txt."), std::string::npos) << app.fAlerts[0];
	EXPECT_NE(app.fAlerts[1].find("cards.VCF"), std::string::npos) << app.fAlerts[1];
	EXPECT_NE(app.fAlerts[1].find("2 created"), std::string::npos) << app.fAlerts[1];
	EXPECT_TRUE(std::filesystem::exists(fScratch.Home() + "/people/Ann Lee"));
	EXPECT_TRUE(std::filesystem::exists(fScratch.Home() + "/people/Bob"));
	std::vector<std::string> titles;
	for (const Shown& shown : app.fShown)
		titles.push_back(shown.title);
	// The imported persons become files but open no windows, and neither does notes.txt.
	EXPECT_EQ(titles, (std::vector<std::string> { "New Person", "Jane" }));
}

// The running program with sync settings it cannot use (plain http to
// another machine is refused before any connection): its first sync,
// after the first window is painted, fails; one alert says so, and the
// contacts window, opened after, shows why in its line.
class SyncApp : public PeopleZemApp {
public:
	void MessageReceived(BMessage* message) override
	{
		PeopleZemApp::MessageReceived(message);
		if (message->what != kMsgSyncDone)
			return;
		fAlerts = WaitForAlerts(this, 1);
		ShowContacts();
		for (int32 index = 0; BWindow* window = WindowAt(index); index++) {
			// Other windows give null here, so the contacts window is found by its type and not by
			// its place in the list.
			auto* contacts = dynamic_cast<ContactsWindow*>(window);
			if (contacts == nullptr)
				continue;
			// The line is filled some time after the window opens. Locking anew for each look, and
			// unlocking in between, lets the window's thread get on and write it; an empty line
			// counts as not yet written.
			WaitUntil([&] {
				if (!contacts->Lock())
					return false;
				auto* line = dynamic_cast<BStringView*>(contacts->FindView("sync"));
				fLine = line != nullptr ? line->Text() : "";
				contacts->Unlock();
				return !fLine.empty();
			});
		}
		PostMessage(B_QUIT_REQUESTED);
	}

	// What the application tells itself when a sync ends.
	static constexpr uint32 kMsgSyncDone = FourCC("PZsd");
	std::vector<std::string> fAlerts;
	std::string fLine;
};

// Asks app to quit unless it ended by itself within the deadline: a test
// whose awaited message never comes fails instead of hanging.
class QuitUnlessEnded {
public:
	QuitUnlessEnded(BApplication& app, std::chrono::seconds deadline)
	    : fThread([this, &app, deadline] {
		    std::unique_lock<std::mutex> lock(fLock);
		    // Returns the value of fEnded when it stops waiting, so false means the deadline
		    // passed with the application still running.
		    if (!fEndedChanged.wait_for(lock, deadline, [this] { return fEnded; }))
			    app.PostMessage(B_QUIT_REQUESTED);
	    })
	{ }
	~QuitUnlessEnded()
	{
		{
			// The flag is set under the lock, so the change cannot fall between the thread's test
			// of it and its going to sleep, where the notification would be lost.
			std::lock_guard<std::mutex> lock(fLock);
			fEnded = true;
		}
		fEndedChanged.notify_all();
		// The thread holds a reference to the application, so it must have ended before this
		// object is gone.
		fThread.join();
	}
	QuitUnlessEnded(const QuitUnlessEnded&) = delete;
	QuitUnlessEnded& operator=(const QuitUnlessEnded&) = delete;

private:
	std::mutex fLock;
	std::condition_variable fEndedChanged;
	bool fEnded = false;
	// Declared last because members are constructed in this order: the thread uses the lock, the
	// condition and the flag as soon as it starts.
	std::thread fThread;
};

// Sync starts once the first window is on screen, whether that is a person
// window or the contacts window alone.
TEST_F(PeopleZemAppTest, AFailedSyncAlertsAndTheContactsWindowSaysWhy)
{
	std::filesystem::create_directories(fScratch.Config() + "/People.zem");
	std::ofstream(fScratch.Config() + "/People.zem/sync.conf")
	    << "url = http://192.0.2.1/book/\nuser = alice\npassword-command = echo x\nfolder = "
	    << fScratch.Home() << "/people\n";
	for (const char* word : { "", "--find" }) {
		SCOPED_TRACE(word);
		SyncApp app;
		std::vector<std::string> arguments = { "people-zem" };
		// The empty word stands for a plain start, which opens a person window; it is not passed
		// on as an argument. With "--find" the contacts window opens alone.
		if (word[0] != '\0')
			arguments.push_back(word);
		app.SetLaunchArguments(arguments);
		{
			// Lives in a block inside the application's own scope, so its thread is joined before
			// the application is destroyed.
			QuitUnlessEnded deadline(app, std::chrono::seconds(60));
			app.Run();
		}
		ASSERT_EQ(app.fAlerts.size(), 1u);
		EXPECT_NE(
		    app.fAlerts[0].find("Sync failed: plain http to another machine"), std::string::npos)
		    << app.fAlerts[0];
		// Alert and line must carry the same text, so the user reads one reason in both places.
		EXPECT_EQ(app.fLine, app.fAlerts[0]);
	}
}

// A person window reads its file again after a sync only when the sync
// wrote contacts here. Each row changes the file from outside, reports a
// sync that did what the row says, and looks whether the window took the
// change.
TEST_F(PeopleZemAppTest, OnlyASyncThatWroteContactsHereTellsTheWindows)
{
	struct SyncCase {
		const char* what;
		int32 sent, received, deleted, merged;
		bool told;
	};
	// Only received and merged contacts change files here; sent and deleted ones do not count. The
	// row after "received" makes sure that an earlier sync's numbers are not carried over into the
	// next.
	const std::vector<SyncCase> cases = {
		{ "nothing done", 0, 0, 0, 0, false },
		{ "only sent and deleted", 3, 0, 2, 0, false },
		{ "received", 0, 1, 0, 0, true },
		{ "nothing done after one that received", 0, 0, 0, 0, false },
		{ "merged", 0, 0, 0, 1, true },
	};
	std::string path = Person("Jane", "Jane");
	std::vector<std::string> shownNames;
	StepApp app;
	app.SetLaunchArguments({ "people-zem", path });
	for (size_t row = 0; row < cases.size(); row++) {
		// The row is captured by value because the steps run after this loop has ended; the other
		// variables outlive the run and are captured by reference.
		app.fSteps.push_back([&, row](StepApp* self) {
			// Each row writes a name of its own, so a window showing it must have read the file
			// after this write.
			std::string name = "Jane " + std::to_string(row);
			BNode(path.c_str())
			    .WriteAttr("META:name", B_STRING_TYPE, 0, name.c_str(), name.size() + 1);
			// Reports a sync that never ran, in the application's own message, so the row alone
			// decides the counts. It is handled before the step that looks.
			BMessage done(SyncApp::kMsgSyncDone);
			done.AddString("error", "");
			done.AddString("summary", cases[row].what);
			done.AddInt32("sent", cases[row].sent);
			done.AddInt32("received", cases[row].received);
			done.AddInt32("deleted", cases[row].deleted);
			done.AddInt32("merged", cases[row].merged);
			self->PostMessage(&done);
		});
		app.fSteps.push_back([&](StepApp* self) {
			// Lets each window finish what the application passed on to it; otherwise a window
			// that was told could still show the old name.
			for (int32 index = 0; BWindow* window = self->WindowAt(index); index++)
				window->Sync();
			std::vector<Shown> shown = ShownWindows(self);
			// A wrong number of windows is noted as an empty name, which matches no row's name and
			// so reads as not told.
			shownNames.push_back(shown.size() == 1 ? shown[0].fields[kFieldName] : "");
		});
	}
	app.Run();
	ASSERT_EQ(shownNames.size(), cases.size());
	for (size_t row = 0; row < cases.size(); row++) {
		// In row 3 the file holds "Jane 3" while the window still shows "Jane 2" from the row
		// before, so told is false. In row 4 the window reads the file again and shows "Jane 4".
		bool told = shownNames[row] == "Jane " + std::to_string(row);
		EXPECT_EQ(told, cases[row].told)
		    << cases[row].what << ": the window shows " << shownNames[row];
	}
}

} // namespace
