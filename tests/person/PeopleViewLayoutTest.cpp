// The person view's layout: rows 26 pixels apart from y 10, labels
// right-aligned at W + 10 one pixel below their boxes, the state and ZIP
// row, the group row's closer gap and lower field, the icon row, the
// preferred size, and the mascot when nothing else is shown. A re-layout
// after the settings changed ends where a fresh layout would.
#include <algorithm>
#include <bitset>
#include <gtest/gtest.h>

#include <interface/Font.h>
#include <interface/MenuBar.h>
#include <interface/MenuField.h>
#include <interface/StringView.h>

#include "PeopleWindowTestSupport.h"
#include "about/RuzuView.h"
#include "icon/PeopleZemView.h"
#include "person/PeopleView.h"
#include "person/PeopleWindow.h"
#include "person/TTextControl.h"
#include "prefs/Preferences.h"

using namespace person_test;

namespace {

// Each test sets gPrefs, opens a window and compares the frames it reads back with computed ones.
// ApplySettings has to come before OpenWindow or TranslateGUI, since the layout takes up the
// settings there. Measure copies the result into a Geometry, and LabelColumn works out the label
// column W apart from the view, so horizontal positions follow the font and the label texts while
// vertical ones are plain numbers. Field sets are bit masks in which bit n stands for field index
// n.
constexpr uint32 kAllFields = (1u << kPersonFieldCount) - 1;

// Works from the attribute's text rather than a label view, so it also serves the group field,
// which has a button in place of a label.
float
LabelWidth(int32 index)
{
	return be_plain_font->StringWidth(gPrefs->GetText(kPersonAttributes[index], true));
}

// Everything the layout decides, read from a view.
struct Geometry {
	BRect labels[PeopleView::kLabelledFields];
	BRect fields[kPersonFieldCount];
	bool labelShown[PeopleView::kLabelledFields];
	bool fieldShown[kPersonFieldCount];
	BRect groupButton;
	bool groupButtonShown;
	BRect iconPanel;
	bool iconShown;
	bool mascotShown;
	bool mascotPulses;
	float width;
	float height;
};

// Looking from the parent counts only the view's own hidden state. Without the argument, a hidden
// ancestor or window would make each view seem hidden.
bool
Shown(BView* view)
{
	return !view->IsHidden(view->Parent());
}

// Reads everything under one lock, so the values belong to the same layout, and returns a copy
// that can be checked after the lock is released.
Geometry
Measure(PeopleWindow* window)
{
	return Locked(window, [&] {
		PeopleView* view = window->View();
		Geometry g;
		for (int32 index = 0; index < kPersonFieldCount; index++) {
			g.fields[index] = view->FieldAt(index)->Frame();
			g.fieldShown[index] = Shown(view->FieldAt(index));
			// The group field has no label, and the label arrays end before its index.
			if (index < PeopleView::kLabelledFields) {
				g.labels[index] = view->LabelAt(index)->Frame();
				g.labelShown[index] = Shown(view->LabelAt(index));
			}
		}
		g.groupButton = view->GroupField()->Frame();
		g.groupButtonShown = Shown(view->GroupField());
		g.iconPanel = view->IconPanel()->Frame();
		g.iconShown = Shown(view->IconPanel());
		g.mascotShown = Shown(view->Mascot());
		g.mascotPulses = view->Mascot()->IsVisible();
		view->GetPreferredSize(&g.width, &g.height);
		return g;
	});
}

// Changes the global settings only; a window already open keeps its layout until TranslateGUI is
// called on it.
void
ApplySettings(uint32 shownFields, bool icon)
{
	for (int32 index = 0; index < kPersonFieldCount; index++)
		gPrefs->fFieldVisibility[index] = (shownFields & (1u << index)) != 0;
	gPrefs->fIconVisible = icon;
}

// W: the widest label shown, at least 28 with the icon panel, at least the
// group button's room with the group field.
float
LabelColumn(uint32 shownFields, bool icon)
{
	float column = 0;
	for (int32 index = 0; index < PeopleView::kLabelledFields; index++) {
		if (shownFields & (1u << index))
			column = std::max(column, be_plain_font->StringWidth(gPrefs->GetFieldName(index)));
	}
	if (icon)
		column = std::max(column, 28.0f);
	if (shownFields & (1u << kFieldGroup))
		column = std::max(column, LabelWidth(kFieldGroup) + 15);
	return column;
}

class PeopleViewLayout : public PersonFixture { };

TEST_F(PeopleViewLayout, AllFieldsShown)
{
	ApplySettings(kAllFields, true);
	Geometry g = Measure(OpenWindow());
	float W = LabelColumn(kAllFields, true);
	float G = LabelWidth(kFieldGroup) + 15;
	// Row tops: name, nickname, company, address, city, state with ZIP,
	// country, the phones, fax, e-mail, URL.
	const int32 rowOf[kPersonFieldCount - 1] = { 0, 1, 2, 3, 4, 5, 5, 6, 7, 8, 9, 10, 11 };
	for (int32 index = 0; index < PeopleView::kLabelledFields; index++) {
		// State and ZIP share row 5 and so top 140; the URL in row 11 starts at 296 and its box
		// ends at 312.
		float top = 10 + 26 * rowOf[index];
		SCOPED_TRACE(kPersonAttributes[index]);
		EXPECT_TRUE(g.fieldShown[index]);
		EXPECT_TRUE(g.labelShown[index]);
		EXPECT_EQ(g.fields[index].top, top);
		EXPECT_EQ(g.fields[index].bottom, top + 16);
		EXPECT_EQ(g.labels[index].top, top + 1);
		EXPECT_EQ(g.labels[index].bottom, top + 17);
		EXPECT_EQ(g.labels[index].Width(), LabelWidth(index));
		// These two split one row, so their left and right edges are checked after the loop.
		if (index == kFieldState || index == kFieldZip)
			continue;
		EXPECT_EQ(g.labels[index].right, W + 10);
		EXPECT_EQ(g.fields[index].left, W + 10);
		EXPECT_EQ(g.fields[index].right, W + 260);
	}
	float z = LabelWidth(kFieldZip);
	// The state box gets two thirds of what is left of 250 after the ZIP label and 20 more. With z
	// = 20 that is 2 * 210 / 3 = 140, so it ends at W + 150; the ZIP label starts at W + 160 and
	// the ZIP box runs from W + 180 to W + 260.
	float stateRight = W + 10 + 2 * (250 - (z + 20)) / 3;
	EXPECT_EQ(g.fields[kFieldState].left, W + 10);
	EXPECT_EQ(g.fields[kFieldState].right, stateRight);
	EXPECT_EQ(g.labels[kFieldState].right, W + 10);
	EXPECT_EQ(g.labels[kFieldZip].left, stateRight + 10);
	EXPECT_EQ(g.fields[kFieldZip].left, stateRight + 10 + z);
	EXPECT_EQ(g.fields[kFieldZip].right, W + 260);

	// The URL row ends at 312; the group row follows 8 below.
	EXPECT_EQ(g.groupButton, BRect(W - G + 8, 320, W + 23, 336));
	EXPECT_TRUE(g.groupButtonShown);
	EXPECT_EQ(g.fields[kFieldGroup], BRect(W + 10, 322, W + 260, 338));
	// Ten below the group field's bottom at 338. The preferred size adds the same margin of 10 to
	// the panel's right and bottom edges: W + 270 and 380.
	EXPECT_EQ(g.iconPanel, BRect(W - 8, 348, W + 260, 370));
	EXPECT_TRUE(g.iconShown);
	EXPECT_FALSE(g.mascotShown);
	EXPECT_FALSE(g.mascotPulses);
	EXPECT_EQ(g.width, W + 270);
	EXPECT_EQ(g.height, 380);
}

TEST_F(PeopleViewLayout, OnlyTheIconPanel)
{
	ApplySettings(0, true);
	Geometry g = Measure(OpenWindow());
	// W falls back to 28 here, so the panel runs from W - 8 = 20 to W + 260 = 288, in the place of
	// the first row.
	EXPECT_EQ(g.iconPanel, BRect(20, 10, 288, 32));
	EXPECT_TRUE(g.iconShown);
	for (int32 index = 0; index < kPersonFieldCount; index++)
		EXPECT_FALSE(g.fieldShown[index]) << kPersonAttributes[index];
	EXPECT_FALSE(g.groupButtonShown);
	EXPECT_FALSE(g.mascotShown);
	EXPECT_EQ(g.width, 298);
	EXPECT_EQ(g.height, 42);
}

TEST_F(PeopleViewLayout, NothingShownLeavesTheMascot)
{
	ApplySettings(0, false);
	PeopleWindow* window = OpenWindow();
	Geometry g = Measure(window);
	EXPECT_TRUE(g.mascotShown);
	EXPECT_TRUE(g.mascotPulses);
	EXPECT_FALSE(g.iconShown);
	EXPECT_FALSE(g.groupButtonShown);
	// The width is wider than the mascot's right edge at 182 plus a margin of 10; the height is
	// exactly its bottom, 42, plus 10.
	EXPECT_EQ(g.width, 250);
	EXPECT_EQ(g.height, 52);
	BRect mascot = Locked(window, [&] { return window->View()->Mascot()->Frame(); });
	EXPECT_EQ(mascot, BRect(10, 10, 182, 42));
}

// One set of visible fields and where the rows then belong. The label also names the test and
// selects the additional checks for a lone state or ZIP field.
struct RowCase {
	const char* label;
	uint32 shownFields;
	bool icon;
	// Field index -> expected frame top, or -1 for hidden.
	std::vector<std::pair<int32, float>> tops;
	// Compared only when icon is set; the cases without the panel put 0 here.
	float iconTop;
	float height;
};

std::ostream&
operator<<(std::ostream& out, const RowCase& c)
{
	return out << c.label;
}

class PeopleViewRows : public PersonFixture, public testing::WithParamInterface<RowCase> { };

TEST_P(PeopleViewRows, RowsCloseUpOverHiddenFields)
{
	const RowCase& c = GetParam();
	ApplySettings(c.shownFields, c.icon);
	Geometry g = Measure(OpenWindow());
	float W = LabelColumn(c.shownFields, c.icon);
	for (auto [index, top] : c.tops) {
		SCOPED_TRACE(kPersonAttributes[index]);
		EXPECT_EQ(g.fieldShown[index], top >= 0);
		// A hidden field's frame is left unchecked, as it has no expected place.
		if (top < 0)
			continue;
		EXPECT_EQ(g.fields[index].top, top);
		if (index < PeopleView::kLabelledFields) {
			EXPECT_EQ(g.labels[index].top, top + 1);
		}
	}
	EXPECT_EQ(g.iconShown, c.icon);
	if (c.icon) {
		EXPECT_EQ(g.iconPanel.top, c.iconTop);
	}
	EXPECT_EQ(g.height, c.height);
	// The text has to match the table's label exactly, or these checks do not run. A state or ZIP
	// field on its own takes the full box width up to W + 260.
	if (c.label == std::string("state without ZIP")) {
		EXPECT_EQ(g.fields[kFieldState].right, W + 260);
		EXPECT_FALSE(g.labelShown[kFieldZip]);
	}
	if (c.label == std::string("ZIP without state")) {
		EXPECT_EQ(g.labels[kFieldZip].right, W + 10);
		EXPECT_EQ(g.fields[kFieldZip].left, W + 10);
		EXPECT_EQ(g.fields[kFieldZip].right, W + 260);
	}
}

constexpr uint32
Without(std::initializer_list<int32> hidden)
{
	uint32 shown = kAllFields;
	for (int32 index : hidden)
		shown &= ~(1u << index);
	return shown;
}

// Hiding one of state and ZIP keeps their row; hiding both moves what follows up by 26, so the URL
// goes from 296 to 270 and the panel from 348 to 322. With the group hidden the panel sits 10
// below the URL box's bottom at 312. For name and URL alone, the URL box ends at 52, the panel
// covers 62 to 84, and the height is 94.
INSTANTIATE_TEST_SUITE_P(Table, PeopleViewRows,
    testing::Values(RowCase { "state without ZIP", Without({ kFieldZip }), true,
                        { { kFieldCity, 114 }, { kFieldState, 140 }, { kFieldZip, -1 },
                            { kFieldCountry, 166 } },
                        348, 380 },
        RowCase { "ZIP without state", Without({ kFieldState }), true,
            { { kFieldCity, 114 }, { kFieldState, -1 }, { kFieldZip, 140 },
                { kFieldCountry, 166 } },
            348, 380 },
        RowCase { "neither state nor ZIP", Without({ kFieldState, kFieldZip }), true,
            { { kFieldCity, 114 }, { kFieldCountry, 140 }, { kFieldUrl, 270 } }, 322, 354 },
        RowCase { "group hidden", Without({ kFieldGroup }), true,
            { { kFieldUrl, 296 }, { kFieldGroup, -1 } }, 322, 354 },
        RowCase { "group hidden, no icon", Without({ kFieldGroup }), false, { { kFieldUrl, 296 } },
            0, 322 },
        RowCase { "only the group", 1u << kFieldGroup, false,
            { { kFieldName, -1 }, { kFieldGroup, 10 } }, 0, 36 },
        RowCase { "first and last", (1u << kFieldName) | (1u << kFieldUrl), true,
            { { kFieldName, 10 }, { kFieldNickname, -1 }, { kFieldUrl, 36 } }, 62, 94 }),
    [](const testing::TestParamInfo<RowCase>& info) {
	    std::string name = info.param.label;
	    // Test names may not hold blanks or punctuation, so "group hidden, no icon" becomes
	    // "group_hidden__no_icon". The cast matters because isalnum is undefined for negative char
	    // values.
	    std::replace_if(
	        name.begin(), name.end(), [](char c) { return !std::isalnum(uint8(c)); }, '_');
	    return name;
    });

TEST_F(PeopleViewLayout, RelayoutEndsWhereAFreshLayoutWould)
{
	const struct {
		uint32 fields;
		bool icon;
	} settings[] = { { Without({ kFieldState }), true }, { 0, false }, { 0, true },
		{ Without({ kFieldGroup, kFieldZip }), false }, { kAllFields, true } };
	ApplySettings(kAllFields, true);
	// This one window goes through all the settings in turn, so leftovers from an earlier layout
	// would show up, for instance when fields return after the round with nothing shown.
	PeopleWindow* relaid = OpenWindow();
	for (const auto& s : settings) {
		// The highest field index is the leftmost digit in this trace.
		SCOPED_TRACE(std::bitset<14>(s.fields).to_string() + (s.icon ? " with icon" : " no icon"));
		ApplySettings(s.fields, s.icon);
		Locked(relaid, [&] {
			relaid->TranslateGUI();
			return 0;
		});
		// Opened under the same settings, it serves as the reference and is closed at the end of
		// the round.
		PeopleWindow* fresh = OpenWindow();
		Geometry a = Measure(relaid);
		Geometry b = Measure(fresh);
		for (int32 index = 0; index < kPersonFieldCount; index++) {
			// Frames are compared for hidden fields too, so a re-layout has to place them just as
			// a fresh one does.
			EXPECT_EQ(a.fields[index], b.fields[index]) << kPersonAttributes[index];
			EXPECT_EQ(a.fieldShown[index], b.fieldShown[index]) << kPersonAttributes[index];
			if (index < PeopleView::kLabelledFields) {
				EXPECT_EQ(a.labels[index], b.labels[index]) << kPersonAttributes[index];
				EXPECT_EQ(a.labelShown[index], b.labelShown[index]) << kPersonAttributes[index];
			}
		}
		EXPECT_EQ(a.groupButton, b.groupButton);
		EXPECT_EQ(a.groupButtonShown, b.groupButtonShown);
		EXPECT_EQ(a.iconPanel, b.iconPanel);
		EXPECT_EQ(a.iconShown, b.iconShown);
		EXPECT_EQ(a.mascotShown, b.mascotShown);
		EXPECT_EQ(a.mascotPulses, b.mascotPulses);
		EXPECT_EQ(a.width, b.width);
		EXPECT_EQ(a.height, b.height);
		EXPECT_EQ(relaid->Frame().Width(), fresh->Frame().Width());
		EXPECT_EQ(relaid->Frame().Height(), fresh->Frame().Height());
		headless::Quit(fresh);
	}
}

TEST_F(PeopleViewLayout, TheWindowFitsTheView)
{
	ApplySettings(kAllFields, true);
	PeopleWindow* window = OpenWindow();
	Locked(window, [&] {
		float menuBottom = window->MenuBar()->Bounds().bottom;
		float width = 0;
		float height = 0;
		window->View()->GetPreferredSize(&width, &height);
		// The bottom coordinate is inclusive: a menu bar whose bottom is 20 covers rows 0 to 20,
		// and the view starts at 21.
		EXPECT_EQ(window->View()->Frame().top, menuBottom + 1);
		EXPECT_EQ(window->Frame().Width(), width - 2);
		// The same 2 comes off as for the width, counted from the view's top. With a preferred
		// height of 380 and a menu bottom of 20, that is 21 + 378 = 399.
		EXPECT_EQ(window->Frame().Height(), height + menuBottom - 1);
		EXPECT_EQ(window->Type(), B_TITLED_WINDOW);
		EXPECT_EQ(window->Flags(), 0x80042u);
		return 0;
	});
}

} // namespace
