#include "prefs/PrefView.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <app/Application.h>
#include <app/Message.h>
#include <interface/Box.h>
#include <interface/CheckBox.h>
#include <interface/InterfaceDefs.h>
#include <interface/MenuField.h>
#include <interface/MenuItem.h>
#include <interface/Picture.h>
#include <interface/PictureButton.h>
#include <interface/PopUpMenu.h>
#include <interface/ScrollBar.h>
#include <interface/ScrollView.h>
#include <interface/Window.h>

#include "base/MessageCodes.h"
#include "base/PersonFields.h"
#include "icon/PeopleZemView.h"
#include "prefs/Preferences.h"

namespace {

// The Languages box spans 10 to 90; the Fields box has the same top.
constexpr float kBoxTop = 10;
constexpr float kLanguagesBoxBottom = 90;
constexpr float kBoxGap = 13;
constexpr float kFirstRowTop = 15;
constexpr float kSecondRowTop = 45;
constexpr float kFieldHeight = 20;
// Both menu fields start their pop-up this far right of the wider label.
constexpr float kLabelGap = 5;
constexpr float kButtonLeft = 20;
constexpr float kButtonGap = 10;
constexpr int32 kVisibleRows = 5;

const char*
Text(const char* key)
{
	return gPrefs->GetText(key, false);
}

// Whole pixels, so that every frame built from a width lies on the grid.
float
TextWidth(const BView* view, const char* text)
{
	return std::ceil(view->StringWidth(text));
}

float
PreferredWidth(BView* view)
{
	float width = 0;
	view->GetPreferredSize(&width, nullptr);
	return width;
}

// What the field's button needs right of the divider.
float
ButtonWidth(BMenuField* field)
{
	return PreferredWidth(field) - field->Divider();
}

BPopUpMenu*
NewLabelSourceMenu()
{
	auto menu = std::make_unique<BPopUpMenu>("fieldMenu", true, true, B_ITEMS_IN_COLUMN);
	menu->AddItem(new BMenuItem(Text("Current Language"), new BMessage(kMsgNamesFromLanguage)));
	menu->AddItem(new BMenuItem(Text("MIME-type"), new BMessage(kMsgNamesFromMime)));
	// Nothing acts on the choice before OK; the application ignores it.
	if (be_app_messenger.IsValid())
		menu->SetTargetForItems(be_app_messenger);
	return menu.release();
}

BMenuField*
NewMenuField(BRect frame, const char* name, const char* label, BMenu* menu, float labelWidth)
{
	auto* field = new BMenuField(
	    frame, name, label, menu, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	field->SetDivider(labelWidth + kLabelGap);
	return field;
}

BCheckBox*
NewCheckBox(BRect frame, int32 index)
{
	bool isIcon = index == kPersonFieldCount;
	const char* label = isIcon ? Text("icon") : gPrefs->GetText(kPersonAttributes[index], true);
	auto* box = new BCheckBox(frame, isIcon ? "icon" : "checkbox", label, nullptr,
	    B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	bool on = isIcon ? gPrefs->fIconVisible.load() : gPrefs->fFieldVisibility[index].load();
	box->SetValue(on ? B_CONTROL_ON : B_CONTROL_OFF);
	return box;
}

} // namespace

PrefView::PrefView(BRect frame)
    : BView(frame, "prefview", B_FOLLOW_NONE, B_WILL_DRAW)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	// The button faces' transparent pixels show the panel colour.
	SetDrawingMode(B_OP_OVER);
}

void
PrefView::AttachedToWindow()
{
	// Attached again after a removal, the view keeps what it built.
	if (CountChildren() == 0)
		InitGUI();
}

void
PrefView::InitGUI()
{
	BBox* languages = _AddLanguagesBox();
	BBox* fields = _AddFieldsBox(languages->Frame().right + kBoxGap);
	float buttonsBottom = _AddButtons(languages->Frame().Height() + 30);

	float width = languages->Frame().Width() + fields->Frame().Width() + 40;
	// A small font makes the Fields box shorter than the buttons need.
	float height = std::max(fields->Frame().Height() + 20, buttonsBottom + 10);
	if (Window() != nullptr)
		Window()->ResizeTo(width, height);
	ResizeTo(width, height);
}

BBox*
PrefView::_AddLanguagesBox()
{
	BPopUpMenu* labelSource = NewLabelSourceMenu();
	BPopUpMenu* languages = gPrefs->LanguageMenu("preference");

	const char* uiLabel = Text("UI Language");
	const char* attributeLabel = Text("Attribute Language");
	float uiWidth = TextWidth(this, uiLabel);
	float attributeWidth = TextWidth(this, attributeLabel);
	float labelWidth = std::max(uiWidth, attributeWidth);
	float menuWidth = std::max(PreferredWidth(languages), PreferredWidth(labelSource)) - 15;
	float right = labelWidth + 10 + menuWidth;

	BMenuField* languageField = NewMenuField(
	    BRect(labelWidth + 10 - uiWidth, kFirstRowTop, right, kFirstRowTop + kFieldHeight),
	    "languageMF", uiLabel, languages, uiWidth);
	BMenuField* sourceField = NewMenuField(
	    BRect(labelWidth + 10 - attributeWidth, kSecondRowTop, right, kSecondRowTop + kFieldHeight),
	    "fieldMF", attributeLabel, labelSource, attributeWidth);
	// This kit's pop-ups measure narrower than a menu field's button with
	// the same labels; the button must fit, or it runs over the box.
	menuWidth = std::max({ menuWidth, ButtonWidth(languageField) + kLabelGap,
	    ButtonWidth(sourceField) + kLabelGap });
	right = labelWidth + 10 + menuWidth;
	languageField->ResizeTo(right - languageField->Frame().left, kFieldHeight);
	sourceField->ResizeToPreferred();
	labelSource->ItemAt(gPrefs->fAttributeNamesFromMime ? 1 : 0)->SetMarked(true);

	auto* box = new BBox(BRect(10, kBoxTop, labelWidth + menuWidth + 30, kLanguagesBoxBottom),
	    "box", B_FOLLOW_LEFT | B_FOLLOW_TOP);
	box->SetLabel(Text("Languages"));
	AddChild(box);
	box->AddChild(languageField);
	box->AddChild(sourceField);
	return box;
}

BBox*
PrefView::_AddFieldsBox(float left)
{
	auto* box = new BBox(
	    BRect(left, kBoxTop, left + 260, kLanguagesBoxBottom), "box", B_FOLLOW_LEFT | B_FOLLOW_TOP);
	box->SetLabel(Text("Fields"));
	AddChild(box);

	float maxWidth = 0;
	float rowHeight = 0;
	BView* column = _AddCheckBoxes(&maxWidth, &rowHeight);
	float lastBottom = column->ChildAt(column->CountChildren() - 1)->Frame().bottom;
	column->ResizeTo(maxWidth + 10, kVisibleRows * rowHeight + 6);

	auto* scrollView = new BScrollView(
	    "scrollview", column, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true, B_FANCY_BORDER);
	box->AddChild(scrollView);
	box->ResizeTo(maxWidth + 45, kVisibleRows * rowHeight + 36);

	// The classic range falls a few pixels short of the last box with some
	// fonts; the bar always reaches the icon's box.
	float range = std::max(10 * rowHeight + 6, lastBottom - column->Frame().Height());
	BScrollBar* bar = scrollView->ScrollBar(B_VERTICAL);
	bar->SetRange(0, range);
	bar->SetSteps(rowHeight + 1, 4 * rowHeight + 1);
	return box;
}

BView*
PrefView::_AddCheckBoxes(float* maxWidth, float* rowHeight)
{
	auto* column = new BView(BRect(10, 20, 83, 90), "targetview", B_FOLLOW_NONE, 0);
	column->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	BRect request(0, 0, 20, 20);
	for (int32 index = 0; index <= kPersonFieldCount; index++) {
		BCheckBox* box = NewCheckBox(request, index);
		box->ResizeToPreferred();
		column->AddChild(box);
		float width = 0;
		box->GetPreferredSize(&width, rowHeight);
		*maxWidth = std::max(*maxWidth, width);
		// One row is a box and a pixel, so a small scroll step moves one
		// row and five rows fill the column, whatever the font's height.
		request.top = index == 0 ? box->Frame().bottom + 1 : request.top + *rowHeight + 1;
		request.bottom = request.top + 18;
	}
	return column;
}

float
PrefView::_AddButtons(float top)
{
	BPicture okOff;
	BPicture okOn;
	BPicture cancelOff;
	BPicture cancelOn;
	BRect face = RecordButtonFace(this, "OK Button (off)", &okOff);
	RecordButtonFace(this, "OK Button (on)", &okOn);
	BRect cancelFace = RecordButtonFace(this, "Cancel Button (off)", &cancelOff);
	RecordButtonFace(this, "Cancel Button (on)", &cancelOn);

	BRect okFrame(kButtonLeft, top, kButtonLeft + face.right + 1, top + face.bottom);
	AddChild(new BPictureButton(okFrame, "okpb", &okOff, &okOn, new BMessage(kMsgPrefOK),
	    B_ONE_STATE_BUTTON, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE));

	float cancelLeft = okFrame.right + kButtonGap;
	BRect cancelFrame(cancelLeft, top, cancelLeft + cancelFace.right + 1, top + cancelFace.bottom);
	AddChild(new BPictureButton(cancelFrame, "cancelpb", &cancelOff, &cancelOn,
	    new BMessage(kMsgPrefCancel), B_ONE_STATE_BUTTON, B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    B_WILL_DRAW | B_NAVIGABLE));
	return std::max(okFrame.bottom, cancelFrame.bottom);
}

BMenuField*
PrefView::LanguageField() const
{
	return dynamic_cast<BMenuField*>(FindView("languageMF"));
}

BMenuField*
PrefView::LabelSourceField() const
{
	return dynamic_cast<BMenuField*>(FindView("fieldMF"));
}

BView*
PrefView::CheckBoxColumn() const
{
	return FindView("targetview");
}

BScrollBar*
PrefView::CheckBoxScrollBar() const
{
	auto* scrollView = dynamic_cast<BScrollView*>(FindView("scrollview"));
	return scrollView != nullptr ? scrollView->ScrollBar(B_VERTICAL) : nullptr;
}
