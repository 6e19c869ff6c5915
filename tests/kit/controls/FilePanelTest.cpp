// The save panel: its listing, what Save sends, the replace question, the
// names it refuses, and folders that vanish.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <app/AppDefs.h>
#include <interface/Alert.h>
#include <interface/FileListView.h>
#include <interface/FilePanel.h>
#include <interface/FilePanelTexts.h>
#include <interface/FilePanelWindow.h>
#include <interface/PushButton.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>

#include "ControlsTestSupport.h"
#include "FilePanelTestSupport.h"
#include "common/ScratchFolder.h"

using namespace controls_test;

namespace {

TEST(FileListView, FoldersFirstThenFilesByNameWithoutHidden)
{
	ScratchFolder folder { "zem-panel" };
	for (const char* name : { "zeta", "alpha.txt", "Beta", ".hidden" })
		folder.MakeFile(name);
	for (const char* name : { "people", "Archive" })
		folder.MakeFolder(name);
	std::string error;
	std::vector<FileListView::Entry> entries = FileListView::ListFolder(folder.Path(), &error);
	EXPECT_EQ(error, "");
	std::vector<std::pair<std::string, bool>> got;
	for (const auto& entry : entries)
		got.emplace_back(entry.name, entry.folder);
	// Each group is sorted by name without regard to case: byte order would put Beta before
	// alpha.txt.
	std::vector<std::pair<std::string, bool>> expected = { { "Archive", true }, { "people", true },
		{ "alpha.txt", false }, { "Beta", false }, { "zeta", false } };
	EXPECT_EQ(got, expected);
}

TEST(FileListView, AMissingFolderGivesAnErrorText)
{
	std::string error;
	EXPECT_TRUE(FileListView::ListFolder("/nonexistent/zem/folder", &error).empty());
	// An empty list alone could also mean an empty folder, so it is the text that tells a failure.
	EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

// Each test gets a shown save panel on a scratch folder that holds the file existing and the
// folder sub, with Jane Doe as the proposed name. What the panel sends goes to a Recorder, a
// looper with its own thread, so a test has to wait for a message before it looks at it.
class FilePanelTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_NE(headless::Start(), nullptr);
		fFolder.MakeFile("existing");
		fFolder.MakeFolder("sub");
		fRecorder = new Recorder();
		BMessenger target(fRecorder);
		entry_ref ref;
		ASSERT_EQ(get_ref_for_path((fFolder.Path() + "/x").c_str(), &ref), B_OK);
		fPanel = new BFilePanel(B_SAVE_PANEL, &target);
		fPanel->SetPanelDirectory(fFolder.Path().c_str());
		fPanel->SetSaveText("Jane Doe");
		fPanel->Show();
		// static_cast checks nothing but keeps null as null, so the assertion below still catches
		// a panel without a window.
		fWindow = static_cast<FilePanelWindow*>(fPanel->Window());
		ASSERT_NE(fWindow, nullptr);
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	void TearDown() override
	{
		// The panel goes first, while the looper it sends to is still there.
		delete fPanel;
		QuitLooper(fRecorder);
	}

	void SetName(const char* name)
	{
		Locked(fWindow, [&] {
			fWindow->NameControl()->SetText(name);
			return 0;
		});
	}

	void PressEnter() { Key(fWindow, std::string(1, B_ENTER)); }

	BAlert* Question() { return PanelQuestion(fWindow); }
	void Answer(BAlert* alert, char key) { AnswerPanelQuestion(fWindow, alert, key); }

	// Members are built in this order and destroyed in reverse, so the reaper is there before the
	// scratch folder is made and until it is removed.
	TestReaper fReaper { 30, "a save panel test" };
	ScratchFolder fFolder { "zem-panel" };
	Recorder* fRecorder = nullptr;
	BFilePanel* fPanel = nullptr;
	FilePanelWindow* fWindow = nullptr;
};

TEST_F(FilePanelTest, SaveSendsTheFolderAndTheName)
{
	EXPECT_TRUE(fPanel->IsShowing());
	EXPECT_STREQ(Locked(fWindow, [&] { return fWindow->SaveText(); }), "Jane Doe");
	SaveScreenshot(fWindow, "save-panel");
	PressEnter();
	// The second argument makes Count wait for that many messages, as the request is handled in
	// the recorder's thread.
	ASSERT_EQ(fRecorder->log.Count(B_SAVE_REQUESTED, 1), 1);
	BMessage save = fRecorder->log.Last(B_SAVE_REQUESTED);
	entry_ref folder;
	ASSERT_EQ(save.FindRef("directory", &folder), B_OK);
	std::string path;
	ASSERT_EQ(get_path_for_ref(folder, &path), B_OK);
	char resolved[PATH_MAX];
	// The path is expected with its links resolved, so the scratch folder's path has to be
	// resolved too before the two can be equal.
	EXPECT_EQ(path, realpath(fFolder.Path().c_str(), resolved));
	EXPECT_STREQ(save.GetString("name", ""), "Jane Doe");
	EXPECT_FALSE(fPanel->IsShowing());
}

TEST_F(FilePanelTest, ReplacingAnExistingFileIsAskedFirst)
{
	SetName("existing");
	PressEnter();
	BAlert* ask = Question();
	ASSERT_NE(ask, nullptr);
	// A count of 0 proves something only once the recorder has handled what was posted before; a
	// request still in its queue would go unseen.
	fRecorder->Sync();
	EXPECT_EQ(fRecorder->log.Count(B_SAVE_REQUESTED), 0);
	SaveScreenshot(ask, "replace-question");
	Answer(ask, B_ESCAPE);
	fRecorder->Sync();
	EXPECT_EQ(fRecorder->log.Count(B_SAVE_REQUESTED), 0);
	EXPECT_TRUE(fPanel->IsShowing());

	// The name is still in the field after the Escape, so Enter alone must ask the same question
	// again.
	PressEnter();
	ask = Question();
	ASSERT_NE(ask, nullptr);
	Answer(ask, B_ENTER);
	ASSERT_EQ(fRecorder->log.Count(B_SAVE_REQUESTED, 1), 1);
	EXPECT_STREQ(fRecorder->log.Last(B_SAVE_REQUESTED).GetString("name", ""), "existing");
}

TEST_F(FilePanelTest, ThePanelAndItsQuestionsSpeakTheTextsGiven)
{
	FilePanelTexts texts;
	texts.title = "Sichern";
	texts.parentFolder = "Übergeordnet";
	texts.nameLabel = "Dateiname:";
	texts.cancel = "Abbrechen";
	texts.save = "Sichern";
	texts.replace = "Ersetzen";
	// A stray "%n" or a second "%s" is text, never a format.
	texts.alreadyExists = "\"%s\" gibt es schon (%n %s). Ersetzen?";
	// The panel is already on the screen, so the texts must reach the controls it has built as
	// well as the questions it asks later.
	fPanel->SetTexts(texts);
	// Only EXPECT works in here: an ASSERT returns without a value, which does not compile in a
	// lambda that returns one.
	Locked(fWindow, [&] {
		EXPECT_STREQ(fWindow->Title(), "Sichern");
		EXPECT_STREQ(fWindow->NameControl()->Label(), "Dateiname:");
		for (const char* name : { "parent", "cancel", "save" }) {
			BControl* control = dynamic_cast<BControl*>(fWindow->FindView(name));
			EXPECT_NE(control, nullptr) << name;
		}
		EXPECT_STREQ(dynamic_cast<BControl*>(fWindow->FindView("parent"))->Label(), "Übergeordnet");
		EXPECT_STREQ(dynamic_cast<BControl*>(fWindow->FindView("cancel"))->Label(), "Abbrechen");
		return 0;
	});
	SetName("existing");
	PressEnter();
	BAlert* ask = Question();
	ASSERT_NE(ask, nullptr);
	EXPECT_STREQ(ask->Text(), "\"existing\" gibt es schon (%n %s). Ersetzen?");
	EXPECT_STREQ(ask->ButtonAt(0)->Label(), "Abbrechen");
	EXPECT_STREQ(ask->ButtonAt(1)->Label(), "Ersetzen");
	// The question belongs to the panel and has a title to show.
	EXPECT_EQ(headless::Start()->Layout(headless::Surface(ask)).owner, headless::Surface(fWindow));
	EXPECT_EQ(headless::Start()->SurfaceTitle(headless::Surface(ask)), "Sichern");
	Answer(ask, B_ESCAPE);
}

TEST(FilePanelTexts, FillPutsEachValueInTheNextPlaceholderOnly)
{
	// Only "%s" is a placeholder, and there is no escape for it: in "%n%d%%s" the first three
	// percent signs stay as text and the fourth, with its s, becomes v, which gives "%n%d%v".
	// Placeholders without a value stay, values without a placeholder are dropped, and a value
	// that is itself "%s" is not filled again.
	const struct {
		const char* text;
		std::initializer_list<std::string> values;
		const char* filled;
	} cases[] = {
		{ "The folder \"%s\" cannot be used: %s.", { "/x", "gone" },
		    "The folder \"/x\" cannot be used: gone." },
		{ "%s and %s", { "one" }, "one and %s" },
		{ "no place", { "lost" }, "no place" },
		{ "%n%d%%s", { "v" }, "%n%d%v" },
		{ "ends with %", { "v" }, "ends with %" },
		{ "%s", { "%s" }, "%s" },
	};
	for (const auto& c : cases)
		EXPECT_EQ(FilePanelTexts::Fill(c.text, c.values), c.filled) << c.text;
}

// Inherits the fixture, so each refused name meets a fresh panel and folder and no refusal can
// affect the next.
class FilePanelRefuses : public FilePanelTest, public testing::WithParamInterface<RefusedName> { };

TEST_P(FilePanelRefuses, NamesThatCannotBeFilesAndStaysOpen)
{
	const RefusedName& c = GetParam();
	SetName(c.typed);
	PressEnter();
	BAlert* alert = Question();
	ASSERT_NE(alert, nullptr);
	std::string refusal = Locked(fWindow, [&] { return fWindow->LastRefusal(); });
	EXPECT_NE(refusal.find(c.says), std::string::npos) << refusal;
	EXPECT_TRUE(fPanel->IsShowing());
	fRecorder->Sync();
	EXPECT_EQ(fRecorder->log.Count(B_SAVE_REQUESTED), 0);
	Answer(alert, B_ENTER);
}

// The folder sub comes from SetUp. The first field becomes part of the test's name, where gtest
// takes only letters, digits and underscores, so it has no spaces or dots.
INSTANTIATE_TEST_SUITE_P(Table, FilePanelRefuses,
    testing::Values(RefusedName { "Slash", "a/b", "must not contain" },
        RefusedName { "Empty", "", "type a name" }, RefusedName { "Dot", "..", "cannot be used" },
        RefusedName { "AFolder", "sub", "is a folder" }),
    [](const testing::TestParamInfo<RefusedName>& info) { return info.param.name; });

TEST_F(FilePanelTest, EscapeCancelsAndHides)
{
	Key(fWindow, std::string(1, B_ESCAPE));
	EXPECT_EQ(fRecorder->log.Count(B_CANCEL, 1), 1);
	EXPECT_FALSE(fPanel->IsShowing());
	EXPECT_EQ(fRecorder->log.Count(B_SAVE_REQUESTED), 0);
}

TEST_F(FilePanelTest, DoubleClickEntersAFolderAndParentGoesBack)
{
	FileListView* list = fWindow->List();
	float rowHeight = Locked(fWindow, [&] { return list->RowHeight(); });
	// Folders come before files, so half a row height is the middle of row 0, which is sub.
	BPoint row = InWindow(list, BPoint(30, rowHeight / 2));
	Click(fWindow, row, 1);
	Click(fWindow, row, 2);
	headless::Flush(fWindow);
	std::string folder = Locked(fWindow, [&] { return fWindow->Folder(); });
	char resolved[PATH_MAX];
	EXPECT_EQ(folder, std::string(realpath(fFolder.Path().c_str(), resolved)) + "/sub");
	// The name field keeps what was proposed.
	EXPECT_STREQ(Locked(fWindow, [&] { return fWindow->SaveText(); }), "Jane Doe");
	BView* parent = Locked(fWindow, [&] { return fWindow->FindView("parent"); });
	Click(fWindow, InWindow(parent, BPoint(10, 10)));
	headless::Flush(fWindow);
	EXPECT_EQ(Locked(fWindow, [&] { return fWindow->Folder(); }),
	    realpath(fFolder.Path().c_str(), resolved));
}

TEST_F(FilePanelTest, ClickOnAFileTakesItsName)
{
	FileListView* list = fWindow->List();
	float rowHeight = Locked(fWindow, [&] { return list->RowHeight(); });
	// Row 0 is the folder "sub", row 1 the file "existing".
	Click(fWindow, InWindow(list, BPoint(30, rowHeight * 1.5f)));
	headless::Flush(fWindow);
	EXPECT_STREQ(Locked(fWindow, [&] { return fWindow->SaveText(); }), "existing");
}

TEST_F(FilePanelTest, AVanishedFolderIsShownAndRefused)
{
	std::string gone = fFolder.Path() + "/gone";
	// The folder has to exist when the panel is sent to it and be gone before Refresh, so that
	// reading it again is what fails.
	mkdir(gone.c_str(), 0755);
	fPanel->SetPanelDirectory(gone.c_str());
	rmdir(gone.c_str());
	fPanel->Refresh();
	EXPECT_NE(Locked(fWindow, [&] { return fWindow->List()->Error(); }), "");
	// The name is still the proposed Jane Doe, which other tests save without trouble, so the
	// refusal comes from the folder.
	PressEnter();
	BAlert* alert = Question();
	ASSERT_NE(alert, nullptr);
	fRecorder->Sync();
	EXPECT_EQ(fRecorder->log.Count(B_SAVE_REQUESTED), 0);
	Answer(alert, B_ENTER);
}

} // namespace
