// The column list and its header: faces and rows drawn to the pixel, the
// icon and the mark, cutting text to fit, selecting by mouse and keys, rows
// replaced without losing the selection or the scroll position, and
// columns resized by dragging their edges.
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include <app/Message.h>
#include <interface/ColumnHeaderView.h>
#include <interface/ColumnListView.h>
#include <interface/ControlLook.h>
#include <interface/InterfaceDefs.h>
#include <interface/Screen.h>
#include <support/KeyCodes.h>

#include "ControlsTestSupport.h"

using namespace controls_test;

namespace {

// Rects include their far edges, so the header covers y 0 to 19 and the list starts at y 20.
constexpr float kHeaderHeight = 20;

uint32
Argb(rgb_color c)
{
	// The top byte is ff whatever alpha c has, since the pixels compared with it are opaque: {
	// 224, 120, 0 } gives 0xffe07800.
	return 0xff000000u | (uint32(c.red) << 16) | (uint32(c.green) << 8) | uint32(c.blue);
}

// Keys and texts count up from firstKey, so MakeRows(2, 100) gives k100 and k101, which cannot
// clash with the k0 to k29 of MakeRows(30).
std::vector<ListRow>
MakeRows(int32 count, int32 firstKey = 0)
{
	std::vector<ListRow> rows;
	for (int32 i = 0; i < count; i++) {
		ListRow row;
		row.key = "k" + std::to_string(firstKey + i);
		row.cells = { "Row " + std::to_string(firstKey + i), "x" };
		rows.push_back(row);
	}
	return rows;
}

// A window of 300 by 200 pixels with the header on top and the list in the 180 pixels below. Both
// are filled before the window is shown, and the flush after that lets a test read pixels at once.
class ColumnListViewTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_NE(headless::Start(), nullptr);
		fWindow = new TestWindow(BRect(100, 100, 399, 299));
		fHeader = new ColumnHeaderView(BRect(0, 0, 299, kHeaderHeight - 1), "header");
		fList = new ColumnListView(BRect(0, kHeaderHeight, 299, 199), "list", fHeader);
		fWindow->AddChild(fHeader);
		fWindow->AddChild(fList);
		// The widths add up to the window's 300 pixels, so the columns start at x 0, 120 and 220.
		// The last number is the least width a drag may leave.
		fHeader->SetColumns({ { "Name", 120, 30 }, { "Mail", 100, 30 }, { "Group", 80, 30 } });
		fList->SetRows(MakeRows(30));
		fWindow->Show();
		headless::Flush(fWindow);
	}

	void TearDown() override { headless::Quit(fWindow); }

	uint32 Pixel(float x, float y) const { return headless::Pixel(fWindow, int32(x), int32(y)); }
	// In window coordinates, and right only while the list is scrolled to its top, as TopRow is
	// not taken into account.
	float RowTop(int32 row) const { return kHeaderHeight + fList->RowHeight() * float(row); }

	TestWindow* fWindow = nullptr;
	ColumnHeaderView* fHeader = nullptr;
	ColumnListView* fList = nullptr;
};

TEST_F(ColumnListViewTest, HeaderFacesHaveTheirBevelOnEveryColumn)
{
	struct Probe {
		float x, y;
		rgb_color colour;
	};
	const Probe probes[] = {
		{ 0, 0, kLookWhite }, // first face, top-left
		{ 0, kHeaderHeight - 2, kLookWhite }, // its left edge runs down
		{ 60, kHeaderHeight - 1, kLookNextLine }, // bottom line
		{ 119, 5, kLookNextLine }, // right edge of the first column
		{ 120, 5, kLookWhite }, // left edge of the second
		{ 118, 5, kLookPanel }, // just inside the first face
		{ 219, 5, kLookNextLine }, { 299, 5, kLookNextLine }, // the last column takes what is left
	};
	for (const Probe& probe : probes)
		EXPECT_EQ(Pixel(probe.x, probe.y), Argb(probe.colour)) << probe.x << "," << probe.y;
}

TEST_F(ColumnListViewTest, SelectedRowsAreHighlightedToTheirEdges)
{
	Locked(fWindow, [&] {
		fList->Select(1);
		return 0;
	});
	headless::Flush(fWindow);
	uint32 highlight = Argb(ui_color(B_CONTROL_HIGHLIGHT_COLOR));
	uint32 background = Argb(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
	float top = RowTop(1);
	// The last pixel line of row 1; a highlight that spills one pixel into row 0 or row 2 fails
	// the probes below.
	float bottom = RowTop(2) - 1;
	EXPECT_EQ(Pixel(2, top), highlight);
	EXPECT_EQ(Pixel(298, bottom), highlight);
	EXPECT_EQ(Pixel(2, top - 1), background);
	EXPECT_EQ(Pixel(2, bottom + 1), background);
}

TEST_F(ColumnListViewTest, IconsAreDrawnOverTheRowAndTheMarkInsteadOfThem)
{
	BScreen screen;
	uint8 red = screen.IndexForColor(255, 0, 0);
	// One colour index per pixel, 16 by 16, all transparent at first. Byte 0 is the top left
	// corner and byte 255 (15 * 16 + 15) the bottom right.
	std::string icon(256, char(B_TRANSPARENT_MAGIC_CMAP8));
	icon[0] = char(red);
	icon[255] = char(red);
	std::vector<ListRow> rows = MakeRows(2);
	rows[0].icon = icon;
	rows[1].marked = true;
	Locked(fWindow, [&] {
		fList->SetRows(rows);
		fList->DeselectAll();
		return 0;
	});
	headless::Flush(fWindow);
	// The icon is centred in the row, cut to a whole pixel: a row height of 19 would give 1.5 and
	// so an offset of 1.
	float iconTop = RowTop(0) + std::floor((fList->RowHeight() - 16) / 2);
	uint32 background = Argb(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
	// Compared with the palette's own colour for the index, which need not be pure red.
	EXPECT_EQ(Pixel(3, iconTop), Argb(screen.ColorForIndex(red)));
	EXPECT_EQ(Pixel(18, iconTop + 15), Argb(screen.ColorForIndex(red)));
	EXPECT_EQ(Pixel(4, iconTop), background);
	EXPECT_EQ(Pixel(2, iconTop), background);
	float markTop = RowTop(1) + std::floor((fList->RowHeight() - 16) / 2);
	EXPECT_EQ(Pixel(4, markTop + 1), Argb({ 224, 120, 0, 255 }));
	EXPECT_EQ(Pixel(3, markTop + 1), background);
	EXPECT_EQ(Pixel(10, markTop + 4), Argb(kLookWhite));
}

TEST_F(ColumnListViewTest, TextIsCutToFitWithAnEllipsisNeverInsideACharacter)
{
	Locked(fWindow, [&] {
		const std::string text = "Jürgen Müller-Lüdenscheidt";
		EXPECT_EQ(ColumnListView::Truncated(*fList, text, 1000), text);
		// Not even the ellipsis fits: nothing is drawn.
		EXPECT_EQ(ColumnListView::Truncated(*fList, text, 2), "");
		for (float width : { 30.0f, 55.0f, 80.0f }) {
			std::string cut = ColumnListView::Truncated(*fList, text, width);
			EXPECT_LE(fList->StringWidth(cut.c_str()), width) << width;
			EXPECT_GE(cut.size(), 3u) << width;
			// A failed EXPECT goes on, and with fewer than three bytes size() - 3 would wrap round
			// and make substr throw.
			if (cut.size() < 3)
				continue;
			EXPECT_EQ(cut.substr(cut.size() - 3), "\xe2\x80\xa6") << width;
			std::string kept = cut.substr(0, cut.size() - 3);
			EXPECT_EQ(text.rfind(kept, 0), 0u) << width;
			// The first byte dropped must not continue a UTF-8 character (binary 10xxxxxx). A cut
			// inside ü (c3 bc) would drop bc first, and bc & c0 is 80; a cut before it drops c3,
			// which gives c0 and passes.
			EXPECT_TRUE(kept.empty() || (uint8(text[kept.size()]) & 0xc0) != 0x80) << cut;
		}
		return 0;
	});
}

TEST_F(ColumnListViewTest, ClicksSelectShiftExtendsCtrlTogglesDoubleClickInvokes)
{
	Locked(fWindow, [&] {
		fList->SetInvocationMessage(new BMessage(FourCC("invk")));
		return 0;
	});
	float middle = fList->RowHeight() / 2;
	// The plain click on row 2 is where the shift click on row 4 extends from; the click after
	// that takes row 3 out and leaves the other two.
	Click(fWindow, BPoint(50, RowTop(2) + middle));
	Click(fWindow, BPoint(50, RowTop(4) + middle), 1, B_SHIFT_KEY);
	EXPECT_EQ(
	    Locked(fWindow, [&] { return fList->Selection(); }), (std::vector<int32> { 2, 3, 4 }));
	Click(fWindow, BPoint(50, RowTop(3) + middle), 1, B_CONTROL_KEY | B_COMMAND_KEY);
	EXPECT_EQ(Locked(fWindow, [&] { return fList->Selection(); }), (std::vector<int32> { 2, 4 }));
	Click(fWindow, BPoint(50, RowTop(0) + middle));
	Click(fWindow, BPoint(50, RowTop(0) + middle), 2);
	ASSERT_EQ(fWindow->log.Count(FourCC("invk"), 1), 1);
	// The default of -1 keeps a missing index from passing as row 0.
	EXPECT_EQ(fWindow->log.Last(FourCC("invk")).GetInt32("index", -1), 0);
}

TEST_F(ColumnListViewTest, KeysMoveTheSelectionAndScrollItIntoView)
{
	Locked(fWindow, [&] {
		fList->MakeFocus(true);
		return 0;
	});
	struct Step {
		const char* key;
		uint32 modifiers;
		std::vector<int32> selection;
	};
	int32 page = Locked(fWindow, [&] { return fList->RowsPerPage(); });
	// Each step starts from the selection the one before left. With no current row, the first \x1f
	// takes row 0; with shift it extends from 1 to 2, and the plain \x1e then leaves only row 1.
	// At the last row \x1f stays on 29, and at the first \x1e stays on 0.
	const Step steps[] = {
		{ "\x1f", 0, { 0 } },
		{ "\x1f", 0, { 1 } },
		{ "\x1f", B_SHIFT_KEY, { 1, 2 } },
		{ "\x1e", 0, { 1 } },
		{ "\x0c", 0, { 1 + page } },
		{ "\x04", 0, { 29 } },
		{ "\x1f", 0, { 29 } },
		{ "\x01", 0, { 0 } },
		{ "\x1e", 0, { 0 } },
	};
	for (const Step& step : steps) {
		Key(fWindow, step.key, step.modifiers);
		EXPECT_EQ(Locked(fWindow, [&] { return fList->Selection(); }), step.selection)
		    << "key " << int(step.key[0]);
		int32 current = Locked(fWindow, [&] { return fList->CurrentRow(); });
		int32 top = Locked(fWindow, [&] { return fList->TopRow(); });
		EXPECT_GE(current, top) << int(step.key[0]);
		// One row more than a page is allowed, which leaves room for a row cut off by the lower
		// edge.
		EXPECT_LT(current, top + page + 1) << int(step.key[0]);
	}
}

TEST_F(ColumnListViewTest, NewRowsKeepTheSelectionAndTheTopRowByKey)
{
	Locked(fWindow, [&] {
		fList->Select(12);
		fList->ScrollToRow(20);
		fList->ScrollToRow(10);
		return 0;
	});
	// The top row is read back, so the test does not depend on how far ScrollToRow moves. Row n
	// has the key "k" plus n here.
	int32 top = Locked(fWindow, [&] { return fList->TopRow(); });
	std::string topKey = "k" + std::to_string(top);
	// Two rows come in before and one goes: the same rows stay in sight.
	std::vector<ListRow> rows = MakeRows(30, 0);
	// Erased before the insertion, while index 20 still means k20. That row lies behind k12, so
	// only the two new rows in front shift it, from 12 to 14.
	rows.erase(rows.begin() + 20);
	std::vector<ListRow> before = MakeRows(2, 100);
	rows.insert(rows.begin(), before.begin(), before.end());
	Locked(fWindow, [&] {
		fList->SetRows(rows);
		EXPECT_EQ(fList->SelectedKeys(), (std::vector<std::string> { "k12" }));
		EXPECT_EQ(fList->RowAt(fList->TopRow()).key, topKey);
		EXPECT_EQ(fList->CurrentRow(), 14);
		return 0;
	});
	Locked(fWindow, [&] {
		// The keys k50 to k52 match no earlier row, so there is nothing to keep and the list
		// starts afresh.
		fList->SetRows(MakeRows(3, 50));
		EXPECT_TRUE(fList->Selection().empty());
		EXPECT_EQ(fList->TopRow(), 0);
		EXPECT_EQ(fList->CurrentRow(), -1);
		return 0;
	});
}

// A new order of the same rows repaints only the rows that changed; what
// is left on the screen must be what a whole repaint draws.
TEST_F(ColumnListViewTest, ANewOrderOfTheSameRowsLooksAsIfDrawnWhole)
{
	auto table = std::make_shared<const std::vector<ListRow>>(MakeRows(30));
	// Gives the table indexes to show, in order: every(3, 3) is 0, 3, 6. The last one, (count - 1)
	// * step, must stay below the table's 30 rows.
	auto every = [](int32 step, int32 count) {
		std::vector<int32> order;
		for (int32 i = 0; i < count; i++)
			order.push_back(i * step);
		return order;
	};
	auto shown = [&] {
		std::vector<uint32> pixels;
		for (int32 y = int32(kHeaderHeight); y < 200; y++) {
			for (int32 x = 0; x < 300; x++)
				pixels.push_back(Pixel(float(x), float(y)));
		}
		return pixels;
	};
	struct Step {
		const char* what;
		std::function<void()> change;
	};
	// The order matters, as each change is drawn over what the one before left on the screen. The
	// steps that shorten the list must also clear the places where rows used to be.
	const Step steps[] = {
		{ "all rows", [&] { fList->SetRows(table, every(1, 30)); } },
		{ "every second row", [&] { fList->SetRows(table, every(2, 15)); } },
		{ "a row selected", [&] { fList->Select(1); } },
		{ "the selection moved down", [&] { fList->MoveCurrent(1); } },
		{ "three rows left", [&] { fList->SetRows(table, every(3, 3)); } },
		{ "none left", [&] { fList->SetRows(table, {}); } },
		{ "all back", [&] { fList->SetRows(table, every(1, 30)); } },
	};
	for (const Step& step : steps) {
		Locked(fWindow, [&] {
			step.change();
			return 0;
		});
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
		std::vector<uint32> partly = shown();
		Locked(fWindow, [&] {
			fList->Invalidate();
			return 0;
		});
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
		EXPECT_TRUE(partly == shown()) << step.what;
	}
}

TEST_F(ColumnListViewTest, DraggingAnEdgeResizesTheColumnDownToItsMinimum)
{
	HeadlessBackend* backend = headless::Start();
	int32 surface = headless::Surface(fWindow);
	auto drag = [&](float from, float to) {
		backend->InjectMouseMoved(surface, BPoint(from, 8));
		backend->InjectMouseDown(surface, BPoint(from, 8), B_PRIMARY_MOUSE_BUTTON, 1, 0);
		backend->InjectMouseMoved(surface, BPoint(to, 8));
		backend->InjectMouseUp(surface, BPoint(to, 8));
		headless::Flush(fWindow);
	};
	// The edge moves by 40 pixels, so the width goes from 120 to 160 and the edge line from x 119
	// to 159.
	drag(119, 159);
	EXPECT_EQ(Locked(fWindow, [&] { return fHeader->Columns()[0].width; }), 160);
	EXPECT_EQ(Locked(fWindow, [&] { return fHeader->ColumnLeft(1); }), 160);
	EXPECT_EQ(Pixel(159, 5), Argb(kLookNextLine));
	EXPECT_EQ(Pixel(160, 5), Argb(kLookWhite));
	// Pressed on the first pixel of the second column, so the edge can be taken from that side
	// too. Moving it by -158 would leave a width of 2, which is held at 30.
	drag(160, 2);
	EXPECT_EQ(Locked(fWindow, [&] { return fHeader->Columns()[0].width; }), 30);
	// A press away from an edge changes nothing.
	drag(60, 100);
	EXPECT_EQ(Locked(fWindow, [&] { return fHeader->Columns()[0].width; }), 30);
}

} // namespace
