// The application object, run for real: the command-line table (one window
// per call, files opening windows of their own, the empty window when
// nothing opened any), cascading, later launches handing over, and a file
// that is shown already being brought to the front instead of opened twice.
#include "app/PeopleZemApp.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>

#include <app/AppDefs.h>
#include <app/LaunchChannel.h>
#include <storage/EntryRef.h>
#include <storage/Node.h>

#include "base/MessageCodes.h"
#include "common/Headless.h"
#include "common/ScratchHome.h"
#include "person/PeopleView.h"
#include "person/PeopleWindow.h"
#include "prefs/Preferences.h"

namespace {

constexpr uint32 kMsgStep = FourCC("tSTP");

// What a test sees of one person window.
struct Shown {
	std::string title;
	std::string file;
	std::map<int32, std::string> fields;
	BPoint where;
	bool changed = false;
	int32 surface = 0;
};

std::vector<Shown>
ShownWindows(BApplication* app)
{
	std::vector<Shown> shown;
	for (int32 index = 0; BWindow* window = app->WindowAt(index); index++) {
		PeopleWindow* person = dynamic_cast<PeopleWindow*>(window);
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
		if (fNext < fSteps.size())
			PostMessage(kMsgStep);
		else
			PostMessage(B_QUIT_REQUESTED);
	}

	// A later start of the program handing its words over.
	void HandOver(const std::vector<std::string>& words)
	{
		BMessage message(LaunchChannel::kMsgHandOver);
		for (const std::string& word : words)
			message.AddString("argv", word);
		message.AddString("cwd", "/");
		PostMessage(&message);
	}

	std::vector<std::function<void(StepApp*)>> fSteps;
	size_t fNext = 0;
};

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
		std::ofstream(path).flush();
		BNode(path.c_str())
		    .WriteAttr("META:name", B_STRING_TYPE, 0, fullName.c_str(), fullName.size() + 1);
		return path;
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
		std::vector<std::string> words = { "/usr/bin/people-zem" };
		words.insert(words.end(), c.words.begin(), c.words.end());
		std::vector<Shown> shown;
		{
			StepApp app;
			app.SetLaunchArguments(words);
			app.fSteps.push_back([&](StepApp* self) { shown = ShownWindows(self); });
			app.Run();
			EXPECT_EQ(app.CountWindows(), 0);
		}
		ASSERT_EQ(shown.size(), c.windows.size());
		for (size_t index = 0; index < shown.size(); index++) {
			EXPECT_EQ(shown[index].title, c.windows[index].title) << "window " << index;
			EXPECT_EQ(shown[index].fields, c.windows[index].fields) << "window " << index;
			EXPECT_FALSE(shown[index].changed) << "window " << index;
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
		    int32 janeSurface = seen.back()[0].surface;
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
	EXPECT_EQ(seen[1][1].where, BPoint(39, 39));
	ASSERT_EQ(seen[2].size(), 3u);
	EXPECT_EQ(seen[2][2].fields, (std::map<int32, std::string> { { kFieldFax, "1" } }));
	EXPECT_EQ(seen[2][2].where, BPoint(59, 59));
	EXPECT_EQ(seen[3].size(), 3u) << "a shown file is not opened twice";
	EXPECT_EQ(active, 0) << "the shown file's window comes to the front";
}

TEST_F(PeopleZemAppTest, NewPersonAndBroadcastsReachTheWindows)
{
	std::vector<Shown> shown;
	bool prefsExist = false;
	{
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

} // namespace
