// The colouring window: its start from a copy of the colours, picks with
// either part of the swatch, and the one report per opening to a window it
// knows only by messenger, which may have closed first.
#include "icon/PeopleZemWindow.h"

#include <app/AppDefs.h>
#include <interface/InterfaceDefs.h>

#include "PeopleZemViewTestSupport.h"
#include "base/MessageCodes.h"
#include "icon/LargePersonView.h"
#include "icon/PaletteView.h"
#include "icon/PeopleBitmapCreator.h"
#include "icon/ShadingStyleView.h"

using namespace colour_test;

namespace {

// Drives a real PeopleZemWindow with injected input and posted messages, then checks the working
// colours, what its views show and which reports reach the owner. The fixture holds the owner and
// fModel, the colours a window starts from. A test opens the window, makes its picks, reads
// Working while the window still exists, and closes it last. Expected colours come from making the
// same picks, in the same order, on a separate PeopleBitmapCreator.
constexpr BPoint kPaletteOrigin(10, 98);
constexpr BPoint kSwatchOrigin(83, 10);
constexpr BPoint kOkButton(91, 71);
constexpr BPoint kCancelButton(118, 71);
constexpr rgb_color kStartSkin = { 200, 150, 100, 255 };
constexpr rgb_color kStartShaded = { 120, 60, 30, 255 };
constexpr rgb_color kStartDBShaded = { 60, 30, 10, 255 };

BPoint
CellPoint(int32 index)
{
	// CellRect is in the palette view's own coordinates; adding the view's origin turns it into a
	// window position, and the 2, 2 moves the point off the cell's corner into its inside.
	return PaletteView::CellRect(index).LeftTop() + BPoint(2, 2) + kPaletteOrigin;
}

bool
SameColours(const PeopleBitmapCreator& a, const PeopleBitmapCreator& b)
{
	// equals leaves the icon flag out, so two models that differ only in HaveIcon pass as the
	// same; tests that care about the flag check it apart.
	return a.equals(&b);
}

class PeopleZemWindowTest : public ColourFixture {
protected:
	void SetUp() override
	{
		ColourFixture::SetUp();
		fOwner = MakeWindow<CountingWindow>(BRect(400, 100, 599, 199), "owner");
		fOwner->Show();
		ASSERT_EQ(headless::Flush(fOwner), B_OK);
		fModel.SetColours(kStartSkin, kStartShaded, kStartDBShaded);
	}

	PeopleZemWindow* Open()
	{
		PeopleZemWindow* window = MakeWindow<PeopleZemWindow>(&fModel, BMessenger(fOwner));
		window->Show();
		EXPECT_EQ(headless::Flush(window), B_OK);
		return window;
	}

	// The working colours, read under the window's lock.
	PeopleBitmapCreator Working(PeopleZemWindow* window)
	{
		// SetColours copies the values while the lock keeps the window's thread from changing
		// them, so the comparison can run without the lock. The window must still be open.
		PeopleBitmapCreator copy;
		window->Lock();
		copy.SetColours(window->WorkingModel());
		window->Unlock();
		return copy;
	}

	// The preview shows all three colours, the swatch the first two.
	void ExpectShown(PeopleZemWindow* window, rgb_color skin, rgb_color shaded, rgb_color dbShaded)
	{
		rgb_color shownSkin, shownShaded, shownDB;
		window->Lock();
		window->Preview()->GetColours(&shownSkin, &shownShaded, &shownDB);
		EXPECT_TRUE(
		    SameRGB(shownSkin, skin) && SameRGB(shownShaded, shaded) && SameRGB(shownDB, dbShaded))
		    << "the preview";
		window->Swatch()->GetColours(&shownSkin, &shownShaded);
		EXPECT_TRUE(SameRGB(shownSkin, skin) && SameRGB(shownShaded, shaded)) << "the swatch";
		window->Unlock();
	}

	// Waits for the window to go and for the owner to have heard of it.
	void ExpectReports(PeopleZemWindow* window, int32 applied, int32 closed)
	{
		// The pointer serves only as a key into fTokens, since the window may be deleted already.
		// Waiting comes first, so that a report sent while closing is on its way before the owner
		// is flushed and counted. A failed ASSERT leaves this helper, not the calling test.
		ASSERT_TRUE(WaitGone(fTokens[window])) << "the colouring window did not close";
		ASSERT_EQ(headless::Flush(fOwner), B_OK);
		EXPECT_EQ(fOwner->Count(kMsgColourApplied), applied);
		EXPECT_EQ(fOwner->Count(kMsgColourClosed), closed);
	}

	CountingWindow* fOwner = nullptr;
	PeopleBitmapCreator fModel;
};

TEST_F(PeopleZemWindowTest, TheWindowHasItsFixedFrameAndTitle)
{
	PeopleZemWindow* window = Open();
	EXPECT_STREQ(window->Title(), "Colour me!");
	EXPECT_EQ(window->Frame(), BRect(200, 200, 336, 424));
	EXPECT_EQ(window->Flags(), uint32(B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS));
	EXPECT_EQ(fBackend->SurfaceTitle(Surface(window)), "Colour me!");
	struct Row {
		const char* name;
		BRect frame;
	} rows[] = {
		{ "backgroundView", BRect(0, 0, 136, 224) },
		{ "LargePersonView", BRect(10, 10, 63, 78) },
		{ "ShadingStyleView", BRect(83, 10, 126, 53) },
		{ "PaletteView", BRect(10, 98, 126, 214) },
		{ "okpb", BRect(83, 63, 99, 79) },
		{ "cancelpb", BRect(110, 63, 126, 79) },
	};
	window->Lock();
	for (const Row& row : rows) {
		BView* view = window->FindView(row.name);
		ASSERT_NE(view, nullptr) << row.name;
		EXPECT_EQ(view->Frame(), row.frame) << row.name;
	}
	window->Unlock();
}

TEST_F(PeopleZemWindowTest, WithKanjiTheTitleStartsWithTheKanjiForColour)
{
	fPrefs->SetKanjiAvailable(true);
	PeopleZemWindow* window = Open();
	EXPECT_STREQ(window->Title(), "\xE8\x89\xB2 me!");
}

TEST_F(PeopleZemWindowTest, ItStartsFromACopyOfTheColoursWithoutTheIconFlag)
{
	// Set on the given model so that the checks below tell something: the colours must be equal,
	// yet the copy's flag must be false.
	fModel.SetHaveIcon(true);
	PeopleZemWindow* window = Open();
	window->Lock();
	EXPECT_TRUE(window->WorkingModel()->equals(&fModel));
	EXPECT_FALSE(window->WorkingModel()->HaveIcon());
	EXPECT_TRUE(window->EditsSkin());
	window->Unlock();
	ExpectShown(window, kStartSkin, kStartShaded, kStartDBShaded);
}

TEST_F(PeopleZemWindowTest, OkWithoutAPickReturnsTheStartingColoursWithAnIcon)
{
	PeopleZemWindow* window = Open();
	ClickToClose(window, kOkButton);
	ExpectReports(window, 1, 0);
	BMessage applied = fOwner->Last(kMsgColourApplied);
	PeopleBitmapCreator answer(&applied);
	EXPECT_TRUE(SameColours(answer, fModel));
	// In this test fModel has no icon flag while the answer must have one; the colour comparison
	// above does not see that difference.
	EXPECT_TRUE(answer.HaveIcon());
}

TEST_F(PeopleZemWindowTest, APickWithTheSquareSetsTheSkinAndBothShades)
{
	PeopleZemWindow* window = Open();
	Click(window, CellPoint(40));
	PeopleBitmapCreator expected;
	expected.SetColours(&fModel);
	expected.SetColour(PaletteColour(40), true);
	EXPECT_TRUE(SameColours(Working(window), expected));

	rgb_color skin, shaded, dbShaded;
	expected.GetColours(&skin, &shaded, &dbShaded);
	// Guards the comparison above: if SetColour changed the skin alone, window and expectation
	// would still agree with each other.
	EXPECT_FALSE(SameRGB(shaded, kStartShaded)) << "the shade did not follow the skin";
	ExpectShown(window, skin, shaded, dbShaded);

	ClickToClose(window, kOkButton);
	ExpectReports(window, 1, 0);
	BMessage applied = fOwner->Last(kMsgColourApplied);
	PeopleBitmapCreator answer(&applied);
	EXPECT_TRUE(SameColours(answer, expected));
}

TEST_F(PeopleZemWindowTest, APickWithTheBandLeavesTheSkinColour)
{
	PeopleZemWindow* window = Open();
	// Window position 113, 20, on the right arm of the band, which makes the shade the part that
	// picks change.
	Click(window, kSwatchOrigin + BPoint(30, 10));
	window->Lock();
	EXPECT_FALSE(window->EditsSkin());
	window->Unlock();

	Click(window, CellPoint(90));
	PeopleBitmapCreator expected;
	expected.SetColours(&fModel);
	expected.SetColour(PaletteColour(90), false);
	PeopleBitmapCreator working = Working(window);
	EXPECT_TRUE(SameColours(working, expected));
	rgb_color skin;
	// Compared with the constant as well, because expected went through the same SetColour and
	// would share its mistake.
	working.GetColours(&skin, nullptr, nullptr);
	EXPECT_TRUE(SameRGB(skin, kStartSkin));

	// Back to the square: the next pick sets the skin again.
	Click(window, kSwatchOrigin + BPoint(10, 10));
	Click(window, CellPoint(40));
	expected.SetColour(PaletteColour(40), true);
	EXPECT_TRUE(SameColours(Working(window), expected));
}

TEST_F(PeopleZemWindowTest, EveryMoveOfADragUpdatesThePreview)
{
	PeopleZemWindow* window = Open();
	int32 surface = Surface(window);
	PeopleBitmapCreator expected;
	expected.SetColours(&fModel);
	fBackend->InjectMouseDown(surface, CellPoint(16));
	for (int32 index = 16; index < 32; index++) {
		fBackend->InjectMouseMoved(surface, CellPoint(index));
		// Needed before the pixels are read. The loop checks cells 16 to 31 one by one, so a
		// window that only caught up at the release would fail.
		Settle(window);
		expected.SetColour(PaletteColour(uint8(index)), true);
		rgb_color skin;
		expected.GetColours(&skin, nullptr, nullptr);
		// Icon pixel 10, 13 is a skin pixel.
		BRect block = LargePersonView::BlockRect(10, 13).OffsetByCopy(10, 10);
		EXPECT_EQ(Hex(Pixel(window, int32(block.left), int32(block.top))), Hex(Packed(skin)))
		    << "after the move to cell " << index;
		EXPECT_EQ(Hex(Pixel(window, int32(kSwatchOrigin.x) + 10, int32(kSwatchOrigin.y) + 10)),
		    Hex(Packed(skin)))
		    << "after the move to cell " << index;
	}
	fBackend->InjectMouseUp(surface, CellPoint(31));
	ASSERT_EQ(headless::Flush(window), B_OK);
}

TEST_F(PeopleZemWindowTest, CancelAndTheCloseBoxEachReportTheEndOnce)
{
	for (bool closeBox : { false, true }) {
		// Both rounds share one owner; without the reset the second would count the first round's
		// report too and see 2 instead of 1.
		fOwner->Reset();
		PeopleZemWindow* window = Open();
		if (closeBox)
			fBackend->InjectClose(Surface(window));
		else
			ClickToClose(window, kCancelButton);
		ExpectReports(window, 0, 1);
		EXPECT_EQ(fModel.HaveIcon(), false) << "the given model was touched";
	}
}

TEST_F(PeopleZemWindowTest, EscapeIsCancel)
{
	PeopleZemWindow* window = Open();
	// With a pick made first, so there is something Escape must throw away.
	Click(window, CellPoint(35));
	// The count-and-character constructor: a string of one byte, the escape code.
	fBackend->InjectKey(Surface(window), std::string(1, B_ESCAPE));
	ExpectReports(window, 0, 1);
	EXPECT_EQ(fModel.HaveIcon(), false) << "the given model was touched";
}

TEST_F(PeopleZemWindowTest, OkAndCancelBackToBackReportOnlyOnce)
{
	PeopleZemWindow* window = Open();
	// The OK may end the window before the later posts: they go through a
	// messenger, which outlives it, as a user's clicks would.
	BMessenger messenger(window);
	// Three endings are queued, but only the first may report: one applied, no closed.
	messenger.SendMessage(kMsgColourOK);
	messenger.SendMessage(kMsgColourCancel);
	messenger.SendMessage(B_QUIT_REQUESTED);
	ExpectReports(window, 1, 0);
}

TEST_F(PeopleZemWindowTest, AnOwnerThatClosedFirstIsToldNothingAndNothingBreaks)
{
	enum Ending { kOk, kCancel, kCloseBox };
	for (Ending ending : { kOk, kCancel, kCloseBox }) {
		// A fresh owner each round, as each is quit before the ending is tried; Open cannot be
		// used because it hands over fOwner.
		CountingWindow* owner = MakeWindow<CountingWindow>(BRect(400, 300, 499, 399), "gone");
		owner->Show();
		ASSERT_EQ(headless::Flush(owner), B_OK);
		PeopleZemWindow* window = MakeWindow<PeopleZemWindow>(&fModel, BMessenger(owner));
		window->Show();
		ASSERT_EQ(headless::Flush(window), B_OK);
		// Taken before Quit, after which the owner pointer must not be used.
		int32 ownerToken = owner->Token();
		headless::Quit(owner);
		ASSERT_TRUE(WaitGone(ownerToken));

		Click(window, CellPoint(77));
		if (ending == kOk)
			ClickToClose(window, kOkButton);
		else if (ending == kCancel)
			ClickToClose(window, kCancelButton);
		else
			fBackend->InjectClose(Surface(window));
		// With nobody left to count reports, closing is the sign of success. EXPECT lets the
		// remaining endings run after a failure.
		EXPECT_TRUE(WaitGone(fTokens[window])) << "ending " << int(ending);
	}
}

} // namespace
