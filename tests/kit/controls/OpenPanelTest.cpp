// The file panel's open mode: files chosen with plain, Ctrl and Shift
// clicks, the name field that shows and takes them, what Open sends, and
// the names it refuses.
#include <gtest/gtest.h>

#include <app/AppDefs.h>
#include <interface/Alert.h>
#include <interface/FileListView.h>
#include <interface/FilePanel.h>
#include <interface/FilePanelWindow.h>
#include <interface/TextControl.h>
#include <support/KeyCodes.h>

#include "ControlsTestSupport.h"
#include "FilePanelTestSupport.h"
#include "common/ScratchFolder.h"

using namespace controls_test;

namespace {

// Checks how lists of file names are joined and split, then drives an open-mode file panel with
// injected clicks and keys. OpenPanelTest fills a scratch folder, points the panel at it and makes
// a Recorder the panel's target. The tests choose rows or set the name field, press a key, and
// compare the field, the logged messages and whether the panel still shows. Window state is read
// through Locked, after a flush where a click has to be handled first.
TEST(FilePanelNames, SeveralNamesAreQuotedAndReadBack)
{
	// The last two cases hold quotes and a backslash inside names, so they read back intact only
	// if JoinNames marks those characters and SplitNames undoes it.
	const std::vector<std::vector<std::string>> cases = { { "a.vcf" }, { "a.vcf", "b c.vcf" },
		{ "say \"hi\".vcf", "back\\slash" }, { "\"quoted" } };
	for (const auto& names : cases) {
		std::string text = FilePanelWindow::JoinNames(names);
		SCOPED_TRACE(text);
		EXPECT_EQ(FilePanelWindow::SplitNames(text), names);
	}
	EXPECT_EQ(FilePanelWindow::JoinNames({ "a", "b" }), "\"a\" \"b\"");
	// What users type: one plain name, or quoted names with anything between.
	EXPECT_EQ(
	    FilePanelWindow::SplitNames("my file.vcf"), std::vector<std::string> { "my file.vcf" });
	// The last name has no closing quote and still counts, ending where the text ends.
	EXPECT_EQ(FilePanelWindow::SplitNames("\"a\",\"b\"  \"c"),
	    (std::vector<std::string> { "a", "b", "c" }));
	EXPECT_TRUE(FilePanelWindow::SplitNames("").empty());
	// An empty pair of quotes yields no name, which is why the refusal table below expects "\"\"
	// \"\"" to be treated like an empty field.
	EXPECT_EQ(FilePanelWindow::SplitNames("\"\" \"a\""), std::vector<std::string> { "a" });
}

class OpenPanelTest : public testing::Test {
protected:
	void SetUp() override { Open(true); }

	// The files exist before the panel is pointed at the folder and shown, so the rows are in
	// place for the first click. The multiple flag is what separates the two fixtures.
	void Open(bool multiple)
	{
		ASSERT_NE(headless::Start(), nullptr);
		for (const char* name : { "a.vcf", "b.vcf", "c.txt" })
			fFolder.MakeFile(name);
		fFolder.MakeFolder("sub");
		fFolder.MakeFile("sub/inner.vcf");
		fRecorder = new Recorder();
		BMessenger target(fRecorder);
		fPanel = new BFilePanel(B_OPEN_PANEL, &target, nullptr, 0, multiple);
		fPanel->SetPanelDirectory(fFolder.Path().c_str());
		fPanel->Show();
		fWindow = static_cast<FilePanelWindow*>(fPanel->Window());
		ASSERT_NE(fWindow, nullptr);
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	void TearDown() override
	{
		// The panel goes before the Recorder, so its target still exists while the panel is torn
		// down.
		delete fPanel;
		QuitLooper(fRecorder);
	}

	// Rows: 0 "sub", 1 "a.vcf", 2 "b.vcf", 3 "c.txt".
	void ClickRow(int32 row, int32 clicks = 1, uint32 modifiers = 0)
	{
		FileListView* list = fWindow->List();
		float rowHeight = Locked(fWindow, [&] { return list->RowHeight(); });
		// Aims at the middle of the row: row 2 is clicked 2.5 row heights down the list.
		Click(fWindow, InWindow(list, BPoint(30, rowHeight * (float(row) + 0.5f))), clicks,
		    modifiers);
		// Without this flush a test could read the name field before the click has changed it.
		headless::Flush(fWindow);
	}

	std::string NameText()
	{
		// The text is copied into a string while the window is locked, so no pointer into the
		// window's data is used after the lock is gone.
		return Locked(fWindow, [&] { return std::string(fWindow->SaveText()); });
	}

	void SetName(const std::string& name)
	{
		Locked(fWindow, [&] {
			fWindow->NameControl()->SetText(name.c_str());
			return 0;
		});
	}

	// The names of the files the last B_REFS_RECEIVED named, once it came.
	std::vector<std::string> SentNames()
	{
		std::vector<std::string> names;
		// One logged message is enough here, so after a second open the caller must first wait for
		// a count of two, or Last could still return the earlier message.
		if (fRecorder->log.Count(B_REFS_RECEIVED, 1) < 1)
			return names;
		BMessage sent = fRecorder->log.Last(B_REFS_RECEIVED);
		entry_ref ref;
		// Walks the refs until an index past the last one fails, which keeps them in the order
		// they were sent.
		for (int32 i = 0; sent.FindRef("refs", i, &ref) == B_OK; i++) {
			std::string path;
			EXPECT_EQ(get_path_for_ref(ref, &path), B_OK);
			// Keeps what follows the last slash, so "/x/sub/inner.vcf" gives "inner.vcf".
			names.push_back(path.substr(path.rfind('/') + 1));
		}
		return names;
	}

	// Reads the refusal while its alert is still up, then answers the alert with Enter. With no
	// alert it returns a marker text, so the caller's comparison fails readably.
	std::string Refusal()
	{
		BAlert* alert = PanelQuestion(fWindow);
		if (alert == nullptr)
			return "<no alert>";
		std::string text = Locked(fWindow, [&] { return fWindow->LastRefusal(); });
		AnswerPanelQuestion(fWindow, alert, B_ENTER);
		return text;
	}

	TestReaper fReaper { 30, "an open panel test" };
	// Members are destroyed after TearDown has run, so the folder object outlives the panel that
	// lists it.
	ScratchFolder fFolder { "zem-open-panel" };
	Recorder* fRecorder = nullptr;
	BFilePanel* fPanel = nullptr;
	FilePanelWindow* fWindow = nullptr;
};

TEST_F(OpenPanelTest, CtrlAndShiftClicksChooseSeveralFilesThatOpenSends)
{
	EXPECT_STREQ(Locked(fWindow, [&] { return fWindow->Title(); }), "Open");
	ClickRow(1);
	EXPECT_EQ(NameText(), "a.vcf");
	ClickRow(3, 1, B_COMMAND_KEY | B_CONTROL_KEY);
	EXPECT_EQ(NameText(), "\"a.vcf\" \"c.txt\"");
	// Shift reaches from the last plain or Ctrl click.
	ClickRow(2, 1, B_SHIFT_KEY);
	EXPECT_EQ(NameText(), "\"b.vcf\" \"c.txt\"");
	// The anchor is still row 3 from the Ctrl click, not row 2 from the last Shift click, so the
	// range grows to rows 1 to 3.
	ClickRow(1, 1, B_SHIFT_KEY);
	EXPECT_EQ(NameText(), "\"a.vcf\" \"b.vcf\" \"c.txt\"");
	// Ctrl on a chosen row leaves it out again.
	ClickRow(2, 1, B_COMMAND_KEY | B_CONTROL_KEY);
	EXPECT_EQ(NameText(), "\"a.vcf\" \"c.txt\"");
	EXPECT_EQ(Locked(fWindow, [&] { return fWindow->List()->SelectedRows(); }),
	    (std::vector<int32> { 1, 3 }));
	SaveScreenshot(fWindow, "open-panel-several");
	Key(fWindow, std::string(1, B_ENTER));
	EXPECT_EQ(SentNames(), (std::vector<std::string> { "a.vcf", "c.txt" }));
	EXPECT_FALSE(fPanel->IsShowing());
}

TEST_F(OpenPanelTest, ADoubleClickOnAFileOpensItAlone)
{
	ClickRow(1);
	ClickRow(2, 1, B_COMMAND_KEY | B_CONTROL_KEY);
	// Two files are chosen at this point, yet the double click sends just the one under the
	// pointer.
	ClickRow(2, 2);
	EXPECT_EQ(SentNames(), (std::vector<std::string> { "b.vcf" }));
}

TEST_F(OpenPanelTest, TypedNamesOpenFilesOrEnterAFolder)
{
	SetName("\"b.vcf\" \"a.vcf\"");
	Key(fWindow, std::string(1, B_ENTER));
	// The refs follow the typed order, not the order of the rows.
	EXPECT_EQ(SentNames(), (std::vector<std::string> { "b.vcf", "a.vcf" }));

	// Sending the files hid the panel, so it has to be shown again for the next name.
	fPanel->Show();
	SetName("sub");
	Key(fWindow, std::string(1, B_ENTER));
	headless::Flush(fWindow);
	std::string folder = Locked(fWindow, [&] { return fWindow->Folder(); });
	EXPECT_EQ(folder.substr(folder.rfind('/')), "/sub");
	EXPECT_TRUE(fPanel->IsShowing());
	// This file exists only inside "sub", so opening it proves that names are looked up in the
	// folder just entered.
	SetName("inner.vcf");
	Key(fWindow, std::string(1, B_ENTER));
	EXPECT_EQ(fRecorder->log.Count(B_REFS_RECEIVED, 2), 2);
	EXPECT_EQ(SentNames(), (std::vector<std::string> { "inner.vcf" }));
}

class OpenPanelRefuses : public OpenPanelTest, public testing::WithParamInterface<RefusedName> { };

TEST_P(OpenPanelRefuses, NamesThatAreNoFilesHereAndStaysOpen)
{
	const RefusedName& c = GetParam();
	SetName(c.typed);
	Key(fWindow, std::string(1, B_ENTER));
	std::string refusal = Refusal();
	EXPECT_NE(refusal.find(c.says), std::string::npos) << refusal;
	EXPECT_TRUE(fPanel->IsShowing());
	// Lets the recorder catch up before the count, since a zero read too early would prove
	// nothing.
	fRecorder->Sync();
	EXPECT_EQ(fRecorder->log.Count(B_REFS_RECEIVED), 0);
}

// One bad name refuses the whole list, even beside the valid "a.vcf". A folder typed alone is
// entered, but among files it is refused.
INSTANTIATE_TEST_SUITE_P(Table, OpenPanelRefuses,
    testing::Values(RefusedName { "Empty", "", "choose a file" },
        RefusedName { "Missing", "nothing.vcf", "no file named \"nothing.vcf\"" },
        RefusedName { "OneOfSeveralMissing", "\"a.vcf\" \"gone\"", "no file named \"gone\"" },
        RefusedName { "AFolderAmongFiles", "\"a.vcf\" \"sub\"", "\"sub\" is a folder" },
        RefusedName { "OnlyEmptyQuotes", "\"\" \"\"", "choose a file" }),
    [](const testing::TestParamInfo<RefusedName>& info) { return info.param.name; });

TEST_F(OpenPanelTest, CancelSaysWhatWasCancelled)
{
	Key(fWindow, std::string(1, B_ESCAPE));
	ASSERT_EQ(fRecorder->log.Count(B_CANCEL, 1), 1);
	// The default of 0 differs from B_REFS_RECEIVED, so a missing field fails the check too.
	EXPECT_EQ(fRecorder->log.Last(B_CANCEL).GetInt32("old_what", 0), int32(B_REFS_RECEIVED));
	EXPECT_FALSE(fPanel->IsShowing());
}

class SingleOpenPanelTest : public OpenPanelTest {
protected:
	void SetUp() override { Open(false); }
};

// With multiple choice off, a Ctrl or Shift click replaces the choice as a plain click would, and
// the field shows a single unquoted name.
TEST_F(SingleOpenPanelTest, CtrlAndShiftClicksChooseOneFile)
{
	ClickRow(1);
	ClickRow(3, 1, B_COMMAND_KEY | B_CONTROL_KEY);
	EXPECT_EQ(NameText(), "c.txt");
	ClickRow(2, 1, B_SHIFT_KEY);
	EXPECT_EQ(NameText(), "b.vcf");
	Key(fWindow, std::string(1, B_ENTER));
	EXPECT_EQ(SentNames(), (std::vector<std::string> { "b.vcf" }));
}

} // namespace
