// The keyboard focus as the screen shows it: exactly one control of a
// window carries the focus mark wherever the focus moves (Tab, a click,
// disabling), only the focused field shows its selection, and Tab brings a
// control inside a scroll view into sight. Read back pixel by pixel from
// the in-memory screen.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <interface/CheckBox.h>
#include <interface/MenuField.h>
#include <interface/MenuItem.h>
#include <interface/Picture.h>
#include <interface/PictureButton.h>
#include <interface/PopUpMenu.h>
#include <interface/PushButton.h>
#include <interface/ScrollBar.h>
#include <interface/ScrollView.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>

#include "ControlsTestSupport.h"

using namespace controls_test;

namespace {

const char kTab[] = { B_TAB, 0 };

uint32
Argb(rgb_color color)
{
	return 0xFF000000u | uint32(color.red) << 16 | uint32(color.green) << 8 | color.blue;
}

// Pixels of the colour inside the view's frame, as presented.
int32
CountPixels(BView* view, uint32 argb)
{
	BRect frame = Locked(view->Window(), [&] { return view->Bounds(); });
	BPoint leftTop = InWindow(view, frame.LeftTop());
	int32 count = 0;
	for (int32 y = int32(leftTop.y); y <= int32(leftTop.y + frame.Height()); y++) {
		for (int32 x = int32(leftTop.x); x <= int32(leftTop.x + frame.Width()); x++) {
			if (headless::Pixel(view->Window(), x, y) == argb)
				count++;
		}
	}
	return count;
}

class FocusMarkTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_NE(headless::Start(), nullptr);
		fWindow = new TestWindow(BRect(100, 100, 399, 339));
		BView* recorder = new BView(BRect(0, 0, 15, 15), "recorder", B_FOLLOW_NONE, 0);
		fWindow->AddChild(recorder);
		Locked(fWindow, [&] {
			recorder->BeginPicture(&fFace);
			recorder->SetHighColor(make_color(0, 160, 0));
			recorder->FillRect(BRect(0, 0, 15, 15));
			recorder->EndPicture();
			return 0;
		});
		for (int32 i = 0; i < 3; i++) {
			auto* field = new BTextControl(BRect(10, 10 + 24 * i, 250, 26 + 24 * i),
			    ("field" + std::to_string(i)).c_str(), "Label", "some text", nullptr);
			field->SetDivider(50);
			Add(field);
			fFields.push_back(field);
		}
		Add(new BCheckBox(BRect(10, 84, 150, 102), "check", "Show icon", nullptr));
		BPopUpMenu* menu = new BPopUpMenu("Choose");
		menu->AddItem(new BMenuItem("One", nullptr));
		auto* menuField = new BMenuField(BRect(10, 108, 200, 128), "menu", "Menu", menu);
		menuField->SetDivider(50);
		Add(menuField);
		Add(new BPictureButton(BRect(10, 136, 25, 151), "picture", &fFace, &fFace, nullptr));
		Add(new PushButton(
		    BRect(10, 160, 90, 184), "push", "Push", nullptr, B_FOLLOW_LEFT | B_FOLLOW_TOP));
		fWindow->Show();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	void TearDown() override { headless::Quit(fWindow); }

	void Add(BView* control)
	{
		fWindow->AddChild(control);
		fControls.push_back(control);
	}

	// The controls that show the focus mark now.
	std::vector<std::string> Marked()
	{
		headless::Flush(fWindow);
		uint32 mark = Argb(ui_color(B_NAVIGATION_BASE_COLOR));
		std::vector<std::string> marked;
		for (BView* control : fControls) {
			if (CountPixels(control, mark) > 0)
				marked.push_back(control->Name());
		}
		return marked;
	}

	// The control holding the focus (a text control for its field).
	std::string Focused()
	{
		return Locked(fWindow, [&] {
			BView* focus = fWindow->CurrentFocus();
			if (focus == nullptr)
				return std::string();
			for (BView* control : fControls) {
				if (focus == control || focus->Parent() == control)
					return std::string(control->Name());
			}
			return std::string("?");
		});
	}

	TestReaper fReaper { 30, "a focus mark test" };
	TestWindow* fWindow = nullptr;
	BPicture fFace;
	std::vector<BView*> fControls;
	std::vector<BTextControl*> fFields;
};

TEST_F(FocusMarkTest, TabCarriesTheOneMarkThroughEveryControl)
{
	EXPECT_EQ(Marked(), std::vector<std::string>());
	Click(fWindow, InWindow(fFields[0]->TextView(), BPoint(5, 5)));
	// Round the window and back to the first field.
	for (size_t step = 0; step <= fControls.size(); step++) {
		std::string focused = Focused();
		SCOPED_TRACE("step " + std::to_string(step) + ", focus on " + focused);
		EXPECT_EQ(Marked(), std::vector<std::string> { focused });
		Key(fWindow, kTab);
	}
	EXPECT_EQ(Focused(), "field1");
	Key(fWindow, kTab, B_SHIFT_KEY);
	EXPECT_EQ(Marked(), std::vector<std::string> { "field0" });
}

TEST_F(FocusMarkTest, AClickAndDisablingMoveOrTakeTheMark)
{
	Click(fWindow, InWindow(fFields[0]->TextView(), BPoint(5, 5)));
	for (int32 i = 0; i < 4; i++)
		Key(fWindow, kTab);
	ASSERT_EQ(Marked(), std::vector<std::string> { "menu" });
	Click(fWindow, InWindow(fFields[2]->TextView(), BPoint(5, 5)));
	EXPECT_EQ(Marked(), std::vector<std::string> { "field2" });
	Locked(fWindow, [&] {
		fFields[2]->SetEnabled(false);
		return 0;
	});
	EXPECT_EQ(Marked(), std::vector<std::string>());
}

TEST_F(FocusMarkTest, OnlyTheFocusedFieldShowsItsSelection)
{
	uint32 strong = Argb(tint_color(ui_color(B_CONTROL_HIGHLIGHT_COLOR), B_LIGHTEN_1_TINT));
	uint32 dimmed = Argb(tint_color(ui_color(B_CONTROL_HIGHLIGHT_COLOR), B_LIGHTEN_2_TINT));
	// A selection made in the first field; tabbing into the others selects
	// their text.
	Click(fWindow, InWindow(fFields[0]->TextView(), BPoint(5, 5)));
	Locked(fWindow, [&] {
		fFields[0]->TextView()->Select(0, 4);
		return 0;
	});
	headless::Flush(fWindow);
	EXPECT_GT(CountPixels(fFields[0], strong), 0);
	Key(fWindow, kTab);
	Key(fWindow, kTab);
	EXPECT_GT(CountPixels(fFields[2], strong), 0);
	for (int32 i = 0; i < 2; i++) {
		SCOPED_TRACE(fFields[i]->Name());
		EXPECT_TRUE(Locked(fWindow, [&] { return fFields[i]->TextView()->TextLength() > 0; }));
		int32 start = 0, end = 0;
		Locked(fWindow, [&] {
			fFields[i]->TextView()->GetSelection(&start, &end);
			return 0;
		});
		// The selection is kept, only not shown.
		EXPECT_LT(start, end);
		EXPECT_EQ(CountPixels(fFields[i], strong) + CountPixels(fFields[i], dimmed), 0);
	}
	// In an inactive window the focused field's selection is dimmed.
	headless::Start()->InjectActivated(headless::Surface(fWindow), false);
	headless::Flush(fWindow);
	EXPECT_EQ(CountPixels(fFields[2], strong), 0);
	EXPECT_GT(CountPixels(fFields[2], dimmed), 0);
}

// A column of boxes taller than its scroll view: Tab scrolls each box it
// reaches into sight, through the bar, so the bar shows where the column is.
TEST(FocusScrollTest, TabScrollsTheReachedBoxIntoSight)
{
	ASSERT_NE(headless::Start(), nullptr);
	TestReaper reaper { 30, "a focus scroll test" };
	TestWindow* window = new TestWindow(BRect(100, 100, 299, 299));
	BView* column = new BView(BRect(0, 0, 150, 60), "column", B_FOLLOW_NONE, 0);
	std::vector<BCheckBox*> boxes;
	for (int32 i = 0; i < 8; i++) {
		auto* box = new BCheckBox(BRect(2, 2 + 20 * i, 140, 19 + 20 * i),
		    ("box" + std::to_string(i)).c_str(), "Box", nullptr);
		column->AddChild(box);
		boxes.push_back(box);
	}
	auto* scroller = new BScrollView(
	    "scroller", column, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true, B_FANCY_BORDER);
	scroller->MoveTo(10, 10);
	scroller->ScrollBar(B_VERTICAL)->SetRange(0, 8 * 20 + 2 - 61);
	window->AddChild(scroller);
	window->Show();
	ASSERT_EQ(headless::Flush(window), B_OK);
	// Forward through every box, then backward to the first.
	std::vector<int32> order = { 0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0 };
	for (size_t step = 0; step < order.size(); step++) {
		uint32 modifiers = step > 0 && order[step] < order[step - 1] ? B_SHIFT_KEY : 0;
		Key(window, kTab, modifiers);
		BCheckBox* box = boxes[size_t(order[step])];
		SCOPED_TRACE(box->Name());
		Locked(window, [&] {
			EXPECT_TRUE(box->IsFocus());
			BRect visible = column->Bounds();
			BRect frame = box->Frame();
			EXPECT_GE(frame.top, visible.top);
			EXPECT_LE(frame.bottom, visible.bottom);
			EXPECT_EQ(scroller->ScrollBar(B_VERTICAL)->Value(), visible.top);
			return 0;
		});
	}
	headless::Quit(window);
}

} // namespace
