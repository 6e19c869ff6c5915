// The icon panel in a stand-in person window: its layout, the previous
// buttons (inert when they never held an icon), the change it reports to
// the person view, the save that feeds the previous list, and the round
// trip through the colouring window, also when the person window closes
// first.
#include "icon/PeopleZemView.h"

#include <interface/Bitmap.h>
#include <interface/PictureButton.h>

#include "PeopleZemViewTestSupport.h"
#include "base/MessageCodes.h"
#include "icon/Colours.h"
#include "icon/CurrentIconView.h"
#include "icon/PeopleBitmapCreator.h"
#include "icon/PeopleZemWindow.h"
#include "icon/PreviousIconView.h"

using namespace colour_test;

namespace {

// The panel's left top corner in the window. The person view fills the window from (0, 0), so
// adding this turns panel coordinates into window coordinates.
constexpr BPoint kPanelOrigin(20, 10);
// A skin pixel of the small template.
constexpr BPoint kSmallSkinPixel(4, 6);

// Counts the changes the panel reports, as the person view would take them.
class PersonViewStandIn : public BView {
public:
	explicit PersonViewStandIn(BRect frame)
	    : BView(frame, "PeopleView", B_FOLLOW_ALL, 0)
	{ }

	// A reported change ends here and is counted; other messages go on to BView.
	void MessageReceived(BMessage* message) override
	{
		if (message->what == kMsgFieldChanged) {
			fChanges++;
			return;
		}
		BView::MessageReceived(message);
	}

	// Written in the window's thread, so tests read it through Changes(), which takes the lock.
	int32 fChanges = 0;
};

// Routes the colouring window's answers and the previous-list broadcast to
// the panel, as the person window does.
class PersonWindowStandIn : public CountingWindow {
public:
	// The person view joins the window before the panel joins the person view, so the panel is
	// attached to a window as soon as it is added.
	PersonWindowStandIn()
	    : CountingWindow(BRect(50, 50, 369, 99), "person")
	{
		fPerson = new PersonViewStandIn(Bounds());
		AddChild(fPerson);
		fPanel = new PeopleZemView(BRect(20, 10, 288, 32), nullptr);
		fPerson->AddChild(fPanel);
	}

	PersonViewStandIn* fPerson;
	PeopleZemView* fPanel;

protected:
	// CountingWindow::MessageReceived() calls this after it has counted the message, so the
	// messages routed to the panel here still show up in Count().
	void Handle(BMessage* message) override
	{
		switch (message->what) {
		case kMsgColourApplied:
			fPanel->PeopleZemUpdate(message);
			break;
		case kMsgColourClosed:
			// A null message tells the panel that the colouring window closed without giving it
			// colours.
			fPanel->PeopleZemUpdate(nullptr);
			break;
		case kMsgUpdatePreviousIcons:
			fPanel->UpdatePreviousIcons();
			break;
		default:
			CountingWindow::Handle(message);
			break;
		}
	}
};

rgb_color
Blend(rgb_color under, rgb_color over)
{
	// Half of each colour, rounded up: 255 over 100 gives (255 + 100 + 1) / 2 = 178. The sums are
	// made in int, so they do not overflow uint8.
	return rgb_color { uint8((under.red + over.red + 1) / 2),
		uint8((under.green + over.green + 1) / 2), uint8((under.blue + over.blue + 1) / 2), 255 };
}

rgb_color
SnappedSkin(const PeopleBitmapCreator& entry)
{
	// Draws the small icon and reads back the palette index of its skin pixel, so the result is
	// the colour the bitmap really holds, which may differ from the colour that was set. The
	// bitmap has one byte per pixel, and rows are BytesPerRow() apart, so the pixel is at 6 *
	// BytesPerRow() + 4.
	std::unique_ptr<BBitmap> icon(entry.CreateBitmap(PeopleBitmapCreator::kSmallIcon));
	const uint8* bits = static_cast<const uint8*>(icon->Bits());
	return PaletteColour(
	    bits[int32(kSmallSkinPixel.y) * icon->BytesPerRow() + int32(kSmallSkinPixel.x)]);
}

class PeopleZemViewTest : public ColourFixture {
protected:
	void SetUp() override
	{
		ColourFixture::SetUp();
		// Entries 2 and 5 were stored with people; the others never were.
		fPrefs->fPrevious[2]->SetColours(PaletteColour(40), PaletteColour(41), PaletteColour(42));
		fPrefs->fPrevious[2]->SetHaveIcon(true);
		fPrefs->fPrevious[5]->SetColours(PaletteColour(90), PaletteColour(91), PaletteColour(92));
		fPrefs->fPrevious[5]->SetHaveIcon(true);
		fWindow = MakeWindow<PersonWindowStandIn>();
		fPanel = fWindow->fPanel;
		// When a save changes the previous list, the preferences announce it to this window, whose
		// Handle() passes it to the panel.
		fPrefs->SetPreviousListTarget(BMessenger(fWindow));
		fWindow->Show();
		Settle(fWindow);
	}

	// Runs under the window's lock.
	template <typename Call> auto Locked(Call call)
	{
		// The result is stored before the lock is released, so the call must return a value;
		// callers with nothing to return give back 0.
		fWindow->Lock();
		auto result = call();
		fWindow->Unlock();
		return result;
	}

	// The frame is in the panel's coordinates; add kPanelOrigin before using it with the backend.
	BRect ButtonFrame(int32 index)
	{
		return Locked([&] { return fPanel->PreviousIcon(index)->Frame(); });
	}

	// The centre of a previous button in window coordinates.
	BPoint ButtonPoint(int32 index)
	{
		BRect frame = ButtonFrame(index);
		return BPoint(frame.left + 8, frame.top + 8) + kPanelOrigin;
	}

	uint32 ButtonPixel(int32 index, BPoint inButton)
	{
		BRect frame = ButtonFrame(index);
		return Pixel(fWindow, int32(frame.left + inButton.x + kPanelOrigin.x),
		    int32(frame.top + inButton.y + kPanelOrigin.y));
	}

	// A pixel of the current icon's bitmap, window coordinates.
	uint32 CurrentIconPixel(BPoint inIcon)
	{
		// The current icon's view sits at (2, 1) in the panel and its bitmap 2 pixels further in.
		// kSmallSkinPixel (4, 6) is therefore read at window pixel (28, 19).
		return Pixel(fWindow, int32(kPanelOrigin.x + 2 + 2 + inIcon.x),
		    int32(kPanelOrigin.y + 1 + 2 + inIcon.y));
	}

	int32 Changes()
	{
		return Locked([&] { return fWindow->fPerson->fChanges; });
	}
	bool Changed()
	{
		return Locked([&] { return fPanel->Changed(); });
	}
	bool ButtonEnabled()
	{
		return Locked([&] { return fPanel->ColourButton()->IsEnabled(); });
	}

	PeopleZemWindow* FindColouringWindow()
	{
		// The panel opens the colouring window itself, so the test has no pointer to it. It is
		// created after the person window, so the search goes through the higher tokens and takes
		// the first looper of the right type.
		for (int32 token = fWindow->Token() + 1; token < fWindow->Token() + 100000; token++) {
			auto* window = dynamic_cast<PeopleZemWindow*>(BLooper::LooperForToken(token));
			if (window == nullptr)
				continue;
			// Registers the window as MakeWindow() does, so that TearDown() can quit it. The token
			// is kept because WaitGone() needs it after the window has been deleted.
			fWindows.push_back(window);
			fTokens[window] = token;
			fMessengers[window] = BMessenger(window);
			return window;
		}
		return nullptr;
	}

	PeopleZemWindow* OpenColouringWindow()
	{
		BRect button = Locked([&] { return fPanel->ColourButton()->Frame(); });
		// Click() settles the person window, so the press has been handled before the search for
		// the new window starts.
		Click(fWindow, BPoint(button.left + 8, button.top + 8) + kPanelOrigin);
		PeopleZemWindow* window = FindColouringWindow();
		if (window != nullptr)
			Settle(window);
		return window;
	}

	PersonWindowStandIn* fWindow = nullptr;
	PeopleZemView* fPanel = nullptr;
};

TEST_F(PeopleZemViewTest, TheChildrenSitWhereTheFontPutsThem)
{
	fWindow->Lock();
	EXPECT_EQ(fPanel->CurrentIcon()->Frame(), BRect(2, 1, 21, 20));
	// The first button starts after a colon in the panel's font, so its place depends on the font.
	// Each button is 18 pixels wide on a pitch of 19, which leaves one pixel between them.
	float left = 30 + fPanel->StringWidth(":");
	for (int32 i = 0; i < kPreviousCount; i++) {
		PreviousIconView* button = fPanel->PreviousIcon(i);
		ASSERT_NE(button, nullptr);
		EXPECT_EQ(button->Frame(), BRect(left, 2, left + 17, 19)) << "button " << i;
		EXPECT_EQ(button->Index(), i);
		left += 19;
	}
	BPictureButton* colour = fPanel->ColourButton();
	ASSERT_NE(colour, nullptr);
	EXPECT_STREQ(colour->Name(), "PeopleZempb");
	// The colour button starts 25 pixels to the right of the right edge of button 9.
	float buttonLeft = fPanel->PreviousIcon(9)->Frame().left + 17 + 25;
	EXPECT_EQ(colour->Frame(), BRect(buttonLeft, 5, buttonLeft + 17, 20));
	EXPECT_TRUE(colour->IsEnabled());
	EXPECT_EQ(fWindow->FindView("PeopleZemView"), fPanel);
	fWindow->Unlock();
}

TEST_F(PeopleZemViewTest, TheWellHasItsBevel)
{
	struct Row {
		int32 x;
		int32 y;
		rgb_color colour;
	} rows[] = {
		{ 30, 0, kTopLine },
		{ 222, 0, kTopLine },
		{ 100, 0, kTopLine },
		{ 30, 21, kTopLine },
		{ 31, 1, kNextLine },
		{ 221, 1, kNextLine },
		{ 31, 20, kNextLine },
		{ 31, 10, kNextLine },
		{ 100, 20, kBottomLine },
		{ 221, 20, kBottomLine },
		{ 32, 20, kBottomLine },
		{ 31, 21, kWhite },
		{ 222, 21, kWhite },
		{ 222, 10, kWhite },
		{ 100, 21, kWhite },
	};
	// The rows fix which line owns a corner. At the lower left, (30, 21) belongs to the left line
	// while (31, 21) is already white, and (31, 20) is kNextLine while (32, 20) is kBottomLine.
	// The offsets 20 and 10 are kPanelOrigin.
	for (const Row& row : rows) {
		EXPECT_EQ(Hex(Pixel(fWindow, row.x + 20, row.y + 10)), Hex(Packed(row.colour)))
		    << "panel pixel " << row.x << "," << row.y;
	}
}

TEST_F(PeopleZemViewTest, EntriesWithoutAnIconAreBlendedAndInert)
{
	rgb_color defaultSkin = SnappedSkin(PeopleBitmapCreator());
	// A button draws its icon one pixel in from its edge, so the skin pixel (4, 6) is at (5, 7) in
	// the button.
	BPoint skinPixel = kSmallSkinPixel + BPoint(1, 1);
	// Entry 0 never held an icon: it shows the default colours mixed half and half with white,
	// while entry 2 shows its own at full strength.
	EXPECT_EQ(Hex(ButtonPixel(0, skinPixel)), Hex(Packed(Blend(kWhite, defaultSkin))));
	EXPECT_EQ(Hex(ButtonPixel(2, skinPixel)), Hex(Packed(SnappedSkin(*fPrefs->fPrevious[2]))));

	fBackend->InjectMouseMoved(Surface(fWindow), ButtonPoint(0));
	Settle(fWindow);
	EXPECT_FALSE(Locked([&] { return fPanel->PreviousIcon(0)->IsHighlighted(); }));
	EXPECT_EQ(Hex(ButtonPixel(0, BPoint(0, 0))), Hex(Packed(kWhite)));
	Click(fWindow, ButtonPoint(0));
	EXPECT_FALSE(Changed());
	EXPECT_EQ(Changes(), 0);
}

TEST_F(PeopleZemViewTest, AnEntryWithAnIconLightsUpUnderThePointer)
{
	fBackend->InjectMouseMoved(Surface(fWindow), ButtonPoint(2));
	Settle(fWindow);
	EXPECT_TRUE(Locked([&] { return fPanel->PreviousIcon(2)->IsHighlighted(); }));
	EXPECT_EQ(Hex(ButtonPixel(2, BPoint(0, 0))), Hex(Packed(kNiceBlue)));
	EXPECT_EQ(Hex(ButtonPixel(2, BPoint(17, 17))), Hex(Packed(kNiceBlue)));

	// The button's point is at y 20, so this one is at y 50, just below the window, whose last row
	// is 49. The highlight has to go although the pointer has left the window.
	fBackend->InjectMouseMoved(Surface(fWindow), ButtonPoint(2) + BPoint(0, 30));
	Settle(fWindow);
	EXPECT_FALSE(Locked([&] { return fPanel->PreviousIcon(2)->IsHighlighted(); }));
	EXPECT_EQ(Hex(ButtonPixel(2, BPoint(0, 0))), Hex(Packed(kWhite)));
}

TEST_F(PeopleZemViewTest, AClickOnAnEntryTakesItsColoursAndMarksThePersonChanged)
{
	Click(fWindow, ButtonPoint(5));
	EXPECT_TRUE(Changed());
	EXPECT_EQ(Changes(), 1);
	EXPECT_TRUE(Locked([&] { return fPanel->Model()->equals(fPrefs->fPrevious[5].get()); }));
	EXPECT_TRUE(Locked([&] { return fPanel->Model()->HaveIcon(); }));
	EXPECT_EQ(
	    Hex(CurrentIconPixel(kSmallSkinPixel)), Hex(Packed(SnappedSkin(*fPrefs->fPrevious[5]))));

	// The same colours again still count as a change.
	Click(fWindow, ButtonPoint(5));
	EXPECT_EQ(Changes(), 2);
}

TEST_F(PeopleZemViewTest, SavingPutsChangedColoursAtTheFrontOfEveryPanel)
{
	// Unchanged colours are not recorded.
	Locked([&] {
		// Update() is the save. Without a change it must not touch the list, so no broadcast
		// follows.
		fPanel->Update();
		return 0;
	});
	Settle(fWindow);
	EXPECT_EQ(fWindow->Count(kMsgUpdatePreviousIcons), 0);

	// Stands for the colouring window's answer; the window's Handle() gives it to the panel, which
	// takes the colours and reports one change.
	BMessage applied(kMsgColourApplied);
	PeopleBitmapCreator picked;
	picked.SetColours(PaletteColour(150), PaletteColour(151), PaletteColour(152));
	picked.SetHaveIcon(true);
	picked.Archive(&applied);
	fWindow->PostMessage(&applied);
	Settle(fWindow);
	EXPECT_TRUE(Changed());
	EXPECT_EQ(Changes(), 1);

	Locked([&] {
		fPanel->Update();
		return 0;
	});
	EXPECT_FALSE(Changed());
	// The broadcast comes back as a message, so the test waits for it to be counted and then
	// settles the window, so that the buttons are redrawn before their pixels are read.
	ASSERT_TRUE(WaitCount(fWindow, kMsgUpdatePreviousIcons, 1));
	Settle(fWindow);
	EXPECT_TRUE(fPrefs->fPrevious[0]->equals(&picked));
	EXPECT_TRUE(Locked([&] { return fPanel->PreviousIcon(0)->IsEnabled(); }));
	EXPECT_EQ(Hex(ButtonPixel(0, kSmallSkinPixel + BPoint(1, 1))), Hex(Packed(PaletteColour(150))));
	// Entry 2 moved one place on.
	EXPECT_TRUE(Locked([&] { return fPanel->PreviousIcon(3)->IsEnabled(); }));
	// Entry 1, which had no icon, has moved into place 2.
	EXPECT_FALSE(Locked([&] { return fPanel->PreviousIcon(2)->IsEnabled(); }));

	// Saving again records nothing new.
	Locked([&] {
		fPanel->Update();
		return 0;
	});
	Settle(fWindow);
	// The save before cleared the changed state, so this one sends no second broadcast.
	EXPECT_EQ(fWindow->Count(kMsgUpdatePreviousIcons), 1);
}

TEST_F(PeopleZemViewTest, AHighlightedButtonThatLosesItsIconIsDrawnWithoutTheFill)
{
	fBackend->InjectMouseMoved(Surface(fWindow), ButtonPoint(2));
	Settle(fWindow);
	fWindow->Lock();
	// The entry and the buttons are updated under one lock, so the window's thread cannot draw
	// between the two steps.
	fPrefs->fPrevious[2]->SetHaveIcon(false);
	fPanel->UpdatePreviousIcons();
	fWindow->Unlock();
	Settle(fWindow);
	// The pointer has not moved, so the button still counts as highlighted; being disabled is what
	// keeps the blue fill away.
	EXPECT_TRUE(Locked([&] { return fPanel->PreviousIcon(2)->IsHighlighted(); }));
	EXPECT_FALSE(Locked([&] { return fPanel->PreviousIcon(2)->IsEnabled(); }));
	EXPECT_EQ(Hex(ButtonPixel(2, BPoint(0, 0))), Hex(Packed(kWhite)));
}

TEST_F(PeopleZemViewTest, TheColourButtonWaitsForTheColouringWindowsAnswer)
{
	struct Row {
		bool ok;
		bool changed;
	} rows[] = { { false, false }, { true, true } };
	// Both rounds use the same panel. The cancelled one must leave no change behind, or the count
	// of 1 after the second would be wrong.
	for (const Row& row : rows) {
		PeopleZemWindow* colouring = OpenColouringWindow();
		ASSERT_NE(colouring, nullptr);
		EXPECT_FALSE(ButtonEnabled()) << "ok " << row.ok;
		// Window point (71, 117) is (61, 19) in the palette: column 8, row 2, so 2 * 16 + 8 = 40.
		Click(colouring, BPoint(71, 117)); // palette cell 40
		ClickToClose(colouring, row.ok ? BPoint(91, 71) : BPoint(118, 71));
		// The colouring window may already be deleted here, so its pointer serves just as a key to
		// find the token.
		ASSERT_TRUE(WaitGone(fTokens[colouring]));
		Settle(fWindow);
		EXPECT_TRUE(ButtonEnabled()) << "ok " << row.ok;
		EXPECT_EQ(Changed(), row.changed) << "ok " << row.ok;
		EXPECT_EQ(Changes(), row.changed ? 1 : 0) << "ok " << row.ok;
	}
	EXPECT_TRUE(Locked([&] { return fPanel->Model()->HaveIcon(); }));
	// The expected model starts from the defaults, because the pick of the cancelled round must
	// not have reached the panel.
	PeopleBitmapCreator expected;
	expected.SetColour(PaletteColour(40), true);
	EXPECT_TRUE(Locked([&] { return fPanel->Model()->equals(&expected); }));
}

TEST_F(PeopleZemViewTest, ThePersonWindowMayCloseBeforeItsColouringWindow)
{
	PeopleZemWindow* colouring = OpenColouringWindow();
	ASSERT_NE(colouring, nullptr);
	// The token has to be read before the quit, since the window must not be used afterwards.
	int32 person = fWindow->Token();
	headless::Quit(fWindow);
	ASSERT_TRUE(WaitGone(person));

	// The colouring window now has nobody to answer. It must still take a pick, accept the OK
	// click and close itself.
	Click(colouring, BPoint(71, 117));
	ClickToClose(colouring, BPoint(91, 71));
	EXPECT_TRUE(WaitGone(fTokens[colouring]));
}

} // namespace
