// Check boxes, scroll bars and picture buttons under scripted clicks, and a
// picture of every control in one window.
#include <gtest/gtest.h>

#include <app/AppDefs.h>
#include <interface/Box.h>
#include <interface/CheckBox.h>
#include <interface/PictureButton.h>
#include <interface/ScrollView.h>
#include <interface/StringView.h>
#include <interface/TextControl.h>

#include "ControlsTestSupport.h"

using namespace controls_test;

namespace {

// Puts simple controls into a TestWindow, sends them mouse and key events through the headless
// backend, and checks their values, messages and pixels. Tests that need events or drawing add
// their controls first and then call Show, which flushes the window. From then on control state is
// read and changed inside Locked, because the window runs alongside the test. Messages from the
// controls land in the window's log, whose counts add up over a test.
constexpr uint32 kMsgToggled = FourCC("tTOG");
constexpr uint32 kMsgPressed = FourCC("tPRS");

class SimpleControlsTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_NE(headless::Start(), nullptr);
		// The frame's edges are inclusive, so the window is 320 by 220 pixels. Points such as
		// (300, 200) are therefore inside the window but clear of the small controls under test.
		fWindow = new TestWindow(BRect(100, 100, 419, 319));
	}

	// Kept apart from SetUp so that a test can build its views before the window starts to run.
	void Show()
	{
		fWindow->Show();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	void TearDown() override { headless::Quit(fWindow); }

	// Unlike Click, this takes separate points for press and release, with a move between them so
	// that the control sees the pointer leave or drag before the button goes up.
	void Press(BPoint down, BPoint up)
	{
		HeadlessBackend* backend = headless::Start();
		int32 surface = headless::Surface(fWindow);
		backend->InjectMouseMoved(surface, down);
		backend->InjectMouseDown(surface, down);
		backend->InjectMouseMoved(surface, up);
		backend->InjectMouseUp(surface, up);
		headless::Flush(fWindow);
	}

	TestReaper fReaper { 30, "a control test" };
	TestWindow* fWindow = nullptr;
};

TEST_F(SimpleControlsTest, CheckBoxTogglesOnClickAndSpaceOnly)
{
	BCheckBox* box
	    = new BCheckBox(BRect(10, 10, 150, 30), "check", "Show icon", new BMessage(kMsgToggled));
	fWindow->AddChild(box);
	Show();
	BPoint inside = InWindow(box, BPoint(8, 10));
	Click(fWindow, inside);
	EXPECT_EQ(Locked(fWindow, [&] { return box->Value(); }), B_CONTROL_ON);
	EXPECT_EQ(fWindow->log.Count(kMsgToggled, 1), 1);
	// Pressed inside, released outside: no change.
	Press(inside, BPoint(300, 200));
	EXPECT_EQ(Locked(fWindow, [&] { return box->Value(); }), B_CONTROL_ON);
	const char space[] = { B_SPACE, 0 };
	Key(fWindow, space);
	EXPECT_EQ(Locked(fWindow, [&] { return box->Value(); }), B_CONTROL_OFF);
	// The total of two comes from the click and the space key; a message from the press released
	// outside would have made it three.
	EXPECT_EQ(fWindow->log.Count(kMsgToggled, 2), 2);
	Locked(fWindow, [&] {
		box->SetEnabled(false);
		return 0;
	});
	// A disabled box must ignore the click, so the value stays off as the space key left it.
	Click(fWindow, inside);
	EXPECT_EQ(Locked(fWindow, [&] { return box->Value(); }), B_CONTROL_OFF);
}

TEST_F(SimpleControlsTest, CheckBoxPreferredSizeHoldsItsLabel)
{
	// The starting frame is too narrow for the label, so the box has to grow to pass.
	BCheckBox* box = new BCheckBox(BRect(0, 0, 20, 20), "check", "A rather long label", nullptr);
	fWindow->AddChild(box);
	float width = 0, height = 0;
	Locked(fWindow, [&] {
		box->ResizeToPreferred();
		box->GetPreferredSize(&width, &height);
		return 0;
	});
	// The preferred width must exceed the label by more than 12, which leaves room for the mark
	// beside the text.
	EXPECT_GT(width, box->StringWidth("A rather long label") + 12);
	EXPECT_GE(height, 12);
	EXPECT_LE(height, 18);
	// Shows that ResizeToPreferred applied the same width that GetPreferredSize reports.
	EXPECT_EQ(box->Bounds().Width(), width);
}

struct ScrollCase {
	const char* name;
	float start;
	float pointY; // in the bar; negative counts from its bottom
	float expected;
};

// Lets a failing case be printed by its name instead of as raw bytes.
std::ostream&
operator<<(std::ostream& out, const ScrollCase& c)
{
	return out << c.name;
}

class ScrollBarSteps : public SimpleControlsTest,
                       public testing::WithParamInterface<ScrollCase> { };

TEST_P(ScrollBarSteps, ArrowIsSmallStepTrackIsLargeStep)
{
	const ScrollCase& c = GetParam();
	BView* column = new BView(BRect(0, 0, 99, 95), "targetview", B_FOLLOW_NONE, 0);
	column->MoveTo(10, 10);
	BScrollView* scroll
	    = new BScrollView("scrollview", column, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true);
	fWindow->AddChild(scroll);
	BScrollBar* bar = scroll->ScrollBar(B_VERTICAL);
	Locked(fWindow, [&] {
		// The range is set before the value because a scroll bar holds its value within its range,
		// and one case starts at 200.
		bar->SetRange(0, 200);
		bar->SetSteps(17, 65);
		bar->SetValue(c.start);
		return 0;
	});
	Show();
	BRect bounds = Locked(fWindow, [&] { return bar->Bounds(); });
	// Turns a negative offset into a distance from the bottom: with a bottom edge of 95, -3
	// becomes 92, on the down arrow.
	float y = c.pointY >= 0 ? c.pointY : bounds.bottom + c.pointY;
	Click(fWindow, InWindow(bar, BPoint(7, y)));
	EXPECT_EQ(Locked(fWindow, [&] { return bar->Value(); }), c.expected);
	// The target view must have scrolled as well, not just the bar's own number.
	EXPECT_EQ(Locked(fWindow, [&] { return column->Bounds().top; }), c.expected);
}

// Arrows move by 17 and the track by 65, held to 0 through 200. From 50 the up arrow gives 33, and
// from 5 it would give -12 and stops at 0. From 200 a track click gives 135, and from 195 the down
// arrow would give 212 and stops at 200.
INSTANTIATE_TEST_SUITE_P(Table, ScrollBarSteps,
    testing::Values(ScrollCase { "DownArrow", 0, -3, 17 }, ScrollCase { "UpArrow", 50, 3, 33 },
        ScrollCase { "UpArrowStopsAtMin", 5, 3, 0 }, ScrollCase { "TrackBelowThumb", 0, -20, 65 },
        ScrollCase { "TrackAboveThumb", 200, 20, 135 },
        ScrollCase { "DownArrowStopsAtMax", 195, -3, 200 }),
    [](const testing::TestParamInfo<ScrollCase>& info) { return info.param.name; });

TEST_F(SimpleControlsTest, ScrollBarThumbDragAndWheel)
{
	BView* column = new BView(BRect(10, 10, 109, 105), "targetview", B_FOLLOW_NONE, 0);
	BScrollView* scroll
	    = new BScrollView("scrollview", column, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true);
	fWindow->AddChild(scroll);
	BScrollBar* bar = scroll->ScrollBar(B_VERTICAL);
	Locked(fWindow, [&] {
		bar->SetRange(0, 100);
		bar->SetSteps(10, 40);
		return 0;
	});
	Show();
	BRect thumb = Locked(fWindow, [&] { return bar->ThumbFrame(); });
	// Two units below the thumb's top edge, so the press takes hold of the thumb and not the
	// track.
	BPoint grab = InWindow(bar, BPoint(7, thumb.top + 2));
	// The drag ends far below the window, so the value has to stop at the maximum of 100.
	Press(grab, BPoint(grab.x, grab.y + 400));
	EXPECT_EQ(Locked(fWindow, [&] { return bar->Value(); }), 100);
	// The wheel over the target scrolls through the bar.
	float top = Locked(fWindow, [&] { return column->Bounds().top; });
	// The column is scrolled, so its visible part starts at top, now 100. Adding top keeps the
	// point inside what can be seen; a plain y of 20 would lie above it.
	headless::Start()->InjectMouseMoved(
	    headless::Surface(fWindow), InWindow(column, BPoint(20, top + 20)));
	headless::Start()->InjectWheel(headless::Surface(fWindow), 0, -1);
	headless::Flush(fWindow);
	// One wheel notch moves three small steps: 100 - 3 * 10 = 70.
	EXPECT_EQ(Locked(fWindow, [&] { return bar->Value(); }), 70);
}

TEST_F(SimpleControlsTest, PictureButtonInvokesOnReleaseInsideOnly)
{
	BPicture off, on;
	BView* recorder = new BView(BRect(0, 0, 15, 15), "recorder", B_FOLLOW_NONE, 0);
	// The view is attached to the window before recording, because BeginPicture needs an attached
	// view.
	fWindow->AddChild(recorder);
	Locked(fWindow, [&] {
		// Off is recorded as solid green and on as solid red, so a single pixel later tells which
		// picture is drawn.
		for (auto [picture, color] : { std::pair { &off, make_color(0, 160, 0) },
		         std::pair { &on, make_color(160, 0, 0) } }) {
			recorder->BeginPicture(picture);
			recorder->SetHighColor(color);
			recorder->FillRect(BRect(0, 0, 15, 15));
			recorder->EndPicture();
		}
		return 0;
	});
	BPictureButton* button
	    = new BPictureButton(BRect(40, 40, 55, 55), "okpb", &off, &on, new BMessage(kMsgPressed));
	fWindow->AddChild(button);
	Show();
	BPoint inside = InWindow(button, BPoint(8, 8));
	HeadlessBackend* backend = headless::Start();
	int32 surface = headless::Surface(fWindow);
	backend->InjectMouseMoved(surface, inside);
	backend->InjectMouseDown(surface, inside);
	headless::Flush(fWindow);
	// While the button is held with the pointer inside, the on picture shows; 160 is 0xA0, hence
	// the red 0xFFA00000 below.
	EXPECT_EQ(Locked(fWindow, [&] { return button->CurrentPicture(); }), button->EnabledOn());
	EXPECT_EQ(headless::Pixel(fWindow, int32(inside.x), int32(inside.y)), 0xFFA00000u);
	backend->InjectMouseMoved(surface, BPoint(200, 150));
	headless::Flush(fWindow);
	// Dragging out brings back the off picture although the mouse button is still down.
	EXPECT_EQ(Locked(fWindow, [&] { return button->CurrentPicture(); }), button->EnabledOff());
	backend->InjectMouseUp(surface, BPoint(200, 150));
	// A press would be posted while the release is handled.
	headless::Flush(fWindow);
	headless::Flush(fWindow);
	EXPECT_EQ(fWindow->log.Count(kMsgPressed), 0);
	Click(fWindow, inside);
	EXPECT_EQ(fWindow->log.Count(kMsgPressed, 1), 1);
	EXPECT_EQ(headless::Pixel(fWindow, int32(inside.x), int32(inside.y)), 0xFF00A000u);
	Locked(fWindow, [&] {
		// Focus is set explicitly so that the space key reaches this button.
		button->MakeFocus(true);
		return 0;
	});
	const char space[] = { B_SPACE, 0 };
	Key(fWindow, space);
	EXPECT_EQ(fWindow->log.Count(kMsgPressed, 2), 2);
	Locked(fWindow, [&] {
		// The disabled picture is supplied before the button is disabled, so there is one to show
		// when the state changes.
		button->SetDisabledOff(&on);
		button->SetEnabled(false);
		return 0;
	});
	Click(fWindow, inside);
	headless::Flush(fWindow);
	EXPECT_EQ(fWindow->log.Count(kMsgPressed), 2);
	EXPECT_EQ(Locked(fWindow, [&] { return button->CurrentPicture(); }), button->DisabledOff());
}

TEST_F(SimpleControlsTest, BoxLabelSitsInTheTopBorder)
{
	BBox* box = new BBox(BRect(10, 10, 200, 90), "box");
	box->SetLabel("Languages");
	fWindow->AddChild(box);
	Show();
	BRect frame = Locked(fWindow, [&] { return box->FrameRect(); });
	BPoint label = Locked(fWindow, [&] { return box->LabelOrigin(); });
	EXPECT_GT(frame.top, 0);
	// The border is drawn lower than the box's own top edge, yet above the label's origin, so the
	// line runs through the height of the text.
	EXPECT_LT(frame.top, label.y);
	// The frame's top line is open where the label stands.
	BPoint gap = InWindow(box, BPoint(label.x + 1, frame.top));
	BPoint line = InWindow(box, BPoint(frame.right - 5, frame.top));
	// Compares the two pixels with each other rather than with fixed colours, so a change of theme
	// colours does not break the test.
	EXPECT_NE(headless::Pixel(fWindow, int32(line.x), int32(line.y)),
	    headless::Pixel(fWindow, int32(gap.x), int32(gap.y)));
}

// Compares no pixels: it lays out the controls and saves a picture for a person to look at.
TEST_F(SimpleControlsTest, Screenshot)
{
	BView* panel = new BView(fWindow->Bounds(), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
	panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	fWindow->AddChild(panel);
	BBox* languages = new BBox(BRect(10, 10, 150, 90), "box");
	languages->SetLabel("Languages");
	panel->AddChild(languages);
	languages->AddChild(new BStringView(BRect(10, 25, 130, 41), "label", "A string view"));
	BTextControl* text = new BTextControl(BRect(10, 50, 130, 66), "text", ":", "Jane", nullptr);
	text->SetDivider(10);
	languages->AddChild(text);
	BBox* fields = new BBox(BRect(160, 10, 310, 140), "box");
	fields->SetLabel("Fields");
	panel->AddChild(fields);
	BView* column = new BView(BRect(10, 22, 100, 100), "targetview", B_FOLLOW_NONE, 0);
	column->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	const char* labels[] = { "Name", "Nickname", "Company", "Address", "City", "State" };
	for (int i = 0; i < 6; i++) {
		// Rows are 19 apart, so the sixth starts at 95, below the column's visible height of 78,
		// and the scroll bar has something to reveal.
		BCheckBox* box
		    = new BCheckBox(BRect(0, i * 19, 20, i * 19 + 18), "checkbox", labels[i], nullptr);
		box->SetValue(i % 2 == 0 ? B_CONTROL_ON : B_CONTROL_OFF);
		box->ResizeToPreferred();
		column->AddChild(box);
	}
	BScrollView* scroll
	    = new BScrollView("scrollview", column, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true);
	fields->AddChild(scroll);
	scroll->ScrollBar(B_VERTICAL)->SetRange(0, 40);
	// The small step equals the row spacing, so an arrow click moves by one check box.
	scroll->ScrollBar(B_VERTICAL)->SetSteps(19, 77);
	Show();
	SaveScreenshot(fWindow, "controls");
}

} // namespace
