// Pictures of the person window for the screenshots folder: with sample
// data, with the group menu open, with the close question, and with only
// the mascot. They are drawn through the in-memory screen, so what they show
// is what Draw produced; each also checks that the windows it shows drew.
// The person window, its close question and its save panel are also
// compared pixel for pixel with their pictures in tests/references; pulses
// are off in those windows, so the caret does not blink between two runs.
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include <app/AppDefs.h>
#include <interface/Alert.h>
#include <interface/FilePanel.h>
#include <interface/FilePanelWindow.h>
#include <interface/InterfaceDefs.h>
#include <interface/MenuField.h>
#include <server/PNGWriter.h>

#include "PeopleWindowTestSupport.h"
#include "base/MessageCodes.h"
#include "common/ReferenceImage.h"
#include "person/PeopleView.h"
#include "person/PeopleWindow.h"
#include "person/TTextControl.h"
#include "prefs/Preferences.h"

using namespace person_test;

namespace {

const std::map<std::string, std::string> kSample = { { "META:name", "Jane Doe" },
	{ "META:nickname", "JD" }, { "META:company", "Be Inc." }, { "META:address", "1 Main Street" },
	{ "META:city", "Menlo Park" }, { "META:state", "CA" }, { "META:zip", "94025" },
	{ "META:country", "USA" }, { "META:hphone", "555-0100" }, { "META:wphone", "555-0199" },
	{ "META:email", "jane@example.org" }, { "META:url", "http://example.org" },
	{ "META:group", "Friends,Work" } };

// Writes the windows as one picture, each at its place on the screen, over
// the panel colour; false when one of them shows nothing but one colour.
// Windows whose thread waits for an alert cannot be flushed: flush false.
bool
Compose(const std::vector<BWindow*>& windows, const char* name, bool flush = true)
{
	HeadlessBackend* backend = headless::Start();
	BRect all;
	for (BWindow* window : windows) {
		if (flush)
			headless::Flush(window);
		BRect frame = window->Frame();
		all = all.IsValid() ? all | frame : frame;
	}
	int32 width = int32(all.Width()) + 1;
	int32 height = int32(all.Height()) + 1;
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	uint32 background
	    = 0xff000000u | (uint32(panel.red) << 16) | (uint32(panel.green) << 8) | panel.blue;
	std::vector<uint32> canvas(size_t(width) * size_t(height), background);
	bool drew = true;
	for (BWindow* window : windows) {
		int32 w = 0;
		int32 h = 0;
		std::vector<uint32> pixels = backend->Pixels(headless::Surface(window), &w, &h);
		drew = drew && !pixels.empty()
		    && std::any_of(pixels.begin(), pixels.end(), [&](uint32 p) { return p != pixels[0]; });
		int32 left = int32(window->Frame().left - all.left);
		int32 top = int32(window->Frame().top - all.top);
		for (int32 y = 0; y < h && top + y < height; y++) {
			for (int32 x = 0; x < w && left + x < width; x++)
				canvas[size_t(top + y) * width + size_t(left + x)] = pixels[size_t(y) * w + x];
		}
	}
	std::string path = std::string(ZEM_BINARY_DIR) + "/screenshots/" + name + ".png";
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	EXPECT_EQ(WritePNG(path.c_str(), canvas.data(), width, height, width * 4), B_OK) << path;
	return drew;
}

class PeopleWindowScreenshots : public PersonFixture {
protected:
	TestReaper fReaper { 60, "the screenshots" };
};

TEST_F(PeopleWindowScreenshots, WithSampleData)
{
	PeopleWindow* window = OpenWindow(MakePersonFile("people/Jane Doe", kSample));
	EXPECT_TRUE(Compose({ window }, "person-window"));
}

// People as they write their own names: Arabic, Hindi, and a name with
// emoji.
const std::map<std::string, std::string> kArabic = {
	{ "META:name", "\xd9\x85\xd8\xad\xd9\x85\xd8\xaf \xd8\xb9\xd9\x84\xd9\x8a" },
	{ "META:company", "\xd8\xb4\xd8\xb1\xd9\x83\xd8\xa9 \xd8\xa7\xd9\x84\xd9\x86\xd9\x88\xd8\xb1" },
	{ "META:city", "\xd8\xa7\xd9\x84\xd9\x82\xd8\xa7\xd9\x87\xd8\xb1\xd8\xa9" },
	{ "META:country", "\xd9\x85\xd8\xb5\xd8\xb1 (Egypt)" }, { "META:hphone", "+20 2 555 0100" },
	{ "META:email", "mohamed@example.org" }
};
const std::map<std::string, std::string> kHindi
    = { { "META:name",
	        "\xe0\xa4\x85\xe0\xa4\xa8\xe0\xa5\x81\xe0\xa4\xb7\xe0\xa5\x8d\xe0\xa4\x95\xe0\xa4\xbe "
	        "\xe0\xa4\xb6\xe0\xa4\xb0\xe0\xa5\x8d\xe0\xa4\xae\xe0\xa4\xbe" },
	      { "META:city",
	          "\xe0\xa4\xa8\xe0\xa4\x88 "
	          "\xe0\xa4\xa6\xe0\xa4\xbf\xe0\xa4\xb2\xe0\xa5\x8d\xe0\xa4\xb2\xe0\xa5\x80" },
	      { "META:country", "\xe0\xa4\xad\xe0\xa4\xbe\xe0\xa4\xb0\xe0\xa4\xa4" },
	      { "META:hphone", "+91 11 5550 0100" }, { "META:email", "anushka@example.org" } };
const std::map<std::string, std::string> kEmoji
    = { { "META:name", "Jane Doe \xf0\x9f\x87\xa9\xf0\x9f\x87\xaa" },
	      { "META:nickname", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd JD" },
	      { "META:group",
	          "Family "
	          "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7\xe2\x80\x8d"
	          "\xf0\x9f\x91\xa6" },
	      { "META:city", "Berlin \xf0\x9f\x90\xbb" } };

TEST_F(PeopleWindowScreenshots, WithNamesInOtherScripts)
{
	const struct {
		const char* file;
		const std::map<std::string, std::string>* fields;
	} people[] = { { "person-arabic", &kArabic }, { "person-hindi", &kHindi },
		{ "person-emoji", &kEmoji } };
	for (const auto& person : people) {
		PeopleWindow* window
		    = OpenWindow(MakePersonFile(std::string("people/") + person.file, *person.fields));
		EXPECT_TRUE(Compose({ window }, person.file)) << person.file;
		headless::Quit(window);
	}
}

TEST_F(PeopleWindowScreenshots, WithTheGroupMenuOpen)
{
	MakePersonFile("people/John", { { "META:group", "Work, Band" } });
	MakePersonFile("people/Ann", { { "META:group", "Friends,Club" } });
	PeopleWindow* window = OpenWindow(MakePersonFile("people/Jane Doe", kSample));
	BPoint where = Locked(window, [&] {
		BMenuField* field = window->View()->GroupField();
		BRect button = field->ButtonFrame();
		return field->ConvertToScreen(BPoint(button.left + 4, (button.top + button.bottom) / 2))
		    - window->Frame().LeftTop();
	});
	HeadlessBackend* backend = headless::Start();
	int32 surface = headless::Surface(window);
	backend->InjectMouseMoved(surface, where);
	backend->InjectMouseDown(surface, where);
	backend->InjectMouseUp(surface, where);
	headless::Flush(window);
	BWindow* menu = nullptr;
	ASSERT_TRUE(WaitUntil([&] {
		menu = Locked(window, [&] { return window->View()->GroupField()->OpenMenuWindow(); });
		return menu != nullptr;
	}));
	headless::Flush(menu);
	EXPECT_TRUE(Compose({ window, menu }, "person-window-group-menu"));
	backend->InjectKey(headless::Surface(menu), std::string(1, B_ESCAPE));
	headless::Flush(window);
}

TEST_F(PeopleWindowScreenshots, WithTheCloseQuestion)
{
	PeopleWindow* window = OpenWindow(MakePersonFile("people/Jane Doe", kSample));
	Locked(window, [&] {
		window->View()->FieldAt(kFieldCity)->SetText("Palo Alto");
		window->View()->FieldAt(kFieldCity)->Invalidate();
		return 0;
	});
	headless::Flush(window);
	window->PostMessage(B_QUIT_REQUESTED);
	BAlert* alert = WaitForAlert();
	ASSERT_NE(alert, nullptr);
	headless::Flush(alert);
	EXPECT_TRUE(Compose({ window, alert }, "person-window-close-question", false));
	ClickAlertButton(alert, 0);
	headless::Flush(window);
}

TEST_F(PeopleWindowScreenshots, WithOnlyTheMascot)
{
	for (std::atomic<bool>& shown : gPrefs->fFieldVisibility)
		shown = false;
	gPrefs->fIconVisible = false;
	PeopleWindow* window = OpenWindow();
	EXPECT_TRUE(Compose({ window }, "person-window-mascot"));
}

// The save panel shows its folder's full path, so its picture needs a home
// whose path is the same on every machine. Test programs of other builds
// may want it at the same time: the lock lets one at a time have it.
const char* const kFixedHome = "/tmp/people-zem-reference";

class FixedHome {
public:
	FixedHome()
	{
		fLock
		    = open((std::string(kFixedHome) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
		fHeld = fLock >= 0 && WaitUntil([&] { return flock(fLock, LOCK_EX | LOCK_NB) == 0; }, 60s);
	}
	~FixedHome()
	{
		if (fLock >= 0)
			close(fLock);
	}
	FixedHome(const FixedHome&) = delete;
	FixedHome& operator=(const FixedHome&) = delete;

	bool Held() const { return fHeld; }

private:
	int fLock = -1;
	bool fHeld = false;
};

class PeopleWindowReferenceTest : public PersonFixture {
protected:
	// A person window whose pulses are off from the start.
	PeopleWindow* OpenSteadyWindow(const std::string& path = "")
	{
		entry_ref ref = path.empty() ? entry_ref() : RefFor(path);
		PeopleWindow* window = new PeopleWindow(
		    BRect(19, 19, 400, 100), "New Person", path.empty() ? nullptr : &ref);
		window->SetPulseRate(0);
		window->Show();
		headless::Flush(window);
		return window;
	}

	TestReaper fReaper { 90, "the reference pictures" };
};

TEST_F(PeopleWindowReferenceTest, ThePersonWindowWithSampleData)
{
	PeopleWindow* window = OpenSteadyWindow(MakePersonFile("people/Jane Doe", kSample));
	EXPECT_TRUE(reference::MatchesReference(window, "person-window"));
}

TEST_F(PeopleWindowReferenceTest, TheCloseQuestion)
{
	PeopleWindow* window = OpenSteadyWindow(MakePersonFile("people/Jane Doe", kSample));
	Locked(window, [&] {
		window->View()->FieldAt(kFieldCity)->SetText("Palo Alto");
		return 0;
	});
	headless::Flush(window);
	window->PostMessage(B_QUIT_REQUESTED);
	BAlert* alert = WaitForAlert();
	ASSERT_NE(alert, nullptr);
	EXPECT_TRUE(reference::MatchesReference(alert, "alert-close-question"));
	// Cancel keeps the window and its change.
	ClickAlertButton(alert, 0);
	headless::Flush(window);
}

TEST_F(PeopleWindowReferenceTest, TheSavePanelOfANewPerson)
{
	FixedHome home;
	ASSERT_TRUE(home.Held()) << "another test program kept " << kFixedHome << " for a minute";
	std::filesystem::remove_all(kFixedHome);
	std::filesystem::create_directories(std::string(kFixedHome) + "/people/Work");
	for (const char* name : { "Ann Example", "bob example", ".hidden" })
		std::ofstream(std::string(kFixedHome) + "/people/" + name).flush();
	setenv("HOME", kFixedHome, 1);

	PeopleWindow* window = OpenSteadyWindow();
	window->SetField(kFieldName, "Jane Doe");
	window->PostMessage(kMsgSave);
	FilePanelWindow* panel = nullptr;
	ASSERT_TRUE(WaitUntil([&] {
		panel = Locked(window, [&] {
			BFilePanel* savePanel = window->SavePanel();
			return savePanel != nullptr && savePanel->IsShowing()
			    ? static_cast<FilePanelWindow*>(savePanel->Window())
			    : nullptr;
		});
		return panel != nullptr;
	}));
	// The panel was shown by the person window; its caret stays as it was
	// drawn from here on.
	Locked(panel, [&] {
		panel->SetPulseRate(0);
		return 0;
	});
	EXPECT_EQ(Locked(panel, [&] { return panel->Folder(); }), std::string(kFixedHome) + "/people");
	EXPECT_TRUE(reference::MatchesReference(panel, "save-panel"));
	std::filesystem::remove_all(kFixedHome);
}

} // namespace
