/*
 * Lets the user choose a person's icon colours, from a row of earlier choices or in a separate
 * colouring window. fModel holds the colours now shown and fSaved those of the last save. A pick
 * from the row or an archive handed to PeopleZemUpdate changes fModel, refreshes the current icon,
 * sets fChanged and notifies the person view. Update then makes the current colours the saved
 * ones, and Revert goes back to them. The earlier choices live in the shared preferences and are
 * read here under their lock.
 */
#include "icon/PeopleZemView.h"

#include <cstring>

#include <app/Message.h>
#include <app/Messenger.h>
#include <interface/Bitmap.h>
#include <interface/InterfaceDefs.h>
#include <interface/Picture.h>
#include <interface/PictureButton.h>
#include <interface/Window.h>

#include "base/MessageCodes.h"
#include "icon/Colours.h"
#include "icon/CurrentIconView.h"
#include "icon/PeopleBitmapCreator.h"
#include "icon/PeopleZemWindow.h"
#include "icon/PreviousIconView.h"
#include "prefs/Preferences.h"

namespace {

// The previous list is rewritten by whichever window saves; reads hold the
// preferences' lock.
class PreviousListLock {
public:
	PreviousListLock() { gPrefs->Lock(); }
	~PreviousListLock() { gPrefs->Unlock(); }

	// A copy would release the lock a second time when destroyed.
	PreviousListLock(const PreviousListLock&) = delete;
	PreviousListLock& operator=(const PreviousListLock&) = delete;
};

constexpr float kButtonPitch = 19;
constexpr float kButtonSize = 17;
constexpr float kWellLeft = 30;

} // namespace

// Records a picture of the named bitmap on the panel colour and returns its bounds, from which the
// caller sizes the button. If the bitmap cannot be loaded, the face is a plain 16 x 16
// panel-coloured square, so the button still gets a usable size.
BRect
RecordButtonFace(BView* view, const char* bitmapName, BPicture* face)
{
	std::unique_ptr<BBitmap> bitmap(gPrefs->LoadBitmap(bitmapName));
	BRect bounds = bitmap != nullptr ? bitmap->Bounds() : BRect(0, 0, 15, 15);
	view->BeginPicture(face);
	view->MovePenTo(0, 0);
	view->SetHighColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	view->FillRect(bounds);
	if (bitmap != nullptr)
		view->DrawBitmap(bitmap.get());
	view->EndPicture();
	return bounds;
}

PeopleZemView::PeopleZemView(BRect frame, BFile* file)
    : BView(frame, "PeopleZemView", B_FOLLOW_NONE, B_WILL_DRAW)
    , fModel(std::make_unique<PeopleBitmapCreator>(file))
    , fSaved(std::make_unique<PeopleBitmapCreator>())
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	// Without this copy, a Revert before the first save would bring the default colours instead of
	// the file's.
	fSaved->SetColours(fModel.get());
}

PeopleZemView::~PeopleZemView() = default;

PreviousIconView*
PeopleZemView::PreviousIcon(int32 index) const
{
	return index >= 0 && index < kPreviousCount ? fPrevious[index] : nullptr;
}

void
PeopleZemView::AttachedToWindow()
{
	// The children are built on the first attachment only; a second one would otherwise add them
	// all again.
	if (fCurrentIcon != nullptr)
		return;
	fCurrentIcon = new CurrentIconView(
	    BRect(2, 1, 21, 20), fModel->CreateBitmap(PeopleBitmapCreator::kSmallIcon));
	AddChild(fCurrentIcon);
	_AddPreviousViews();
	// Must follow _AddPreviousViews, because the button is placed relative to the last previous
	// icon.
	_AddColourButton();
}

void
PeopleZemView::_AddPreviousViews()
{
	PreviousListLock lock;
	float left = kWellLeft + StringWidth(":");
	for (int32 i = 0; i < kPreviousCount; i++) {
		// A frame from left to left + 17 covers 18 pixels, so with a pitch of 19 one free column
		// stays between neighbours.
		BRect frame(left, 2, left + kButtonSize, 2 + kButtonSize);
		fPrevious[i] = new PreviousIconView(frame, gPrefs->fPrevious[i].get(), i);
		AddChild(fPrevious[i]);
		left += kButtonPitch;
	}
}

void
PeopleZemView::_AddColourButton()
{
	SetDrawingMode(B_OP_OVER);
	BPicture off;
	BPicture on;
	BRect faceBounds = RecordButtonFace(this, "People.zem Button (off)", &off);
	RecordButtonFace(this, "People.zem Button (on)", &on);

	float left = fPrevious[kPreviousCount - 1]->Frame().left + kButtonSize + 25;
	BRect frame(left, 5, left + faceBounds.right + 2, 5 + faceBounds.bottom);
	fColourButton = new BPictureButton(frame, "PeopleZempb", &off, &on, new BMessage(kMsgColourMe),
	    B_ONE_STATE_BUTTON, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	fColourButton->SetTarget(this);
	// While its colouring window is open the button looks held down.
	fColourButton->SetDisabledOff(&on);
	AddChild(fColourButton);
}

void
PeopleZemView::Draw(BRect)
{
	// The count must match the number of AddLine calls below. Order matters where lines cross: at
	// (222, 20) the white right-hand line covers the grey one added before it.
	BeginLineArray(8);
	AddLine(BPoint(30, 0), BPoint(222, 0), kTopLine);
	AddLine(BPoint(30, 0), BPoint(30, 21), kTopLine);
	AddLine(BPoint(31, 1), BPoint(221, 1), kNextLine);
	AddLine(BPoint(31, 1), BPoint(31, 20), kNextLine);
	AddLine(BPoint(32, 20), BPoint(222, 20), kBottomLine);
	AddLine(BPoint(221, 2), BPoint(221, 20), kBottomLine);
	AddLine(BPoint(31, 21), BPoint(222, 21), kWhite);
	AddLine(BPoint(222, 1), BPoint(222, 21), kWhite);
	EndLineArray();
}

void
PeopleZemView::MessageReceived(BMessage* message)
{
	if (message->what == kMsgColourMe) {
		_OpenColouringWindow();
		return;
	}
	BView::MessageReceived(message);
}

void
PeopleZemView::_OpenColouringWindow()
{
	if (Window() == nullptr)
		return;
	// The colouring window only ever posts to this window; it may outlive it.
	PeopleZemWindow* window = new PeopleZemWindow(fModel.get(), BMessenger(Window()));
	// Disabling the button after this keeps a second colouring window from being opened;
	// PeopleZemUpdate enables it again.
	window->Show();
	if (fColourButton != nullptr)
		fColourButton->SetEnabled(false);
}

// A null message leaves colours and change state alone and only frees the button. Otherwise the
// archive replaces the whole model, which from then on has no file and takes its icon flag from
// the message.
void
PeopleZemView::PeopleZemUpdate(BMessage* message)
{
	if (message != nullptr) {
		fModel = std::make_unique<PeopleBitmapCreator>(message);
		if (fCurrentIcon != nullptr)
			fCurrentIcon->SetIcon(fModel->CreateBitmap(PeopleBitmapCreator::kSmallIcon));
		fChanged = true;
		_MarkPersonChanged();
	}
	if (fColourButton != nullptr)
		fColourButton->SetEnabled(true);
}

void
PeopleZemView::PreviousSelected(int index)
{
	if (index < 0 || index >= kPreviousCount)
		return;
	{
		// The lock covers both the rendering and the copying of the entry, so icon and model get
		// the same colours. The model copies the values, so later changes to the list do not reach
		// it. The inner block releases the lock before the person view is notified.
		PreviousListLock lock;
		const PeopleBitmapCreator* entry = gPrefs->fPrevious[index].get();
		if (fCurrentIcon != nullptr)
			fCurrentIcon->SetIcon(entry->CreateBitmap(PeopleBitmapCreator::kSmallIcon));
		fModel->SetColours(entry);
	}
	fChanged = true;
	_MarkPersonChanged();
}

// Only changed colours enter the previous list, so saving a person whose icon was not touched
// leaves the list as it is. The saved copy is refreshed in either case.
void
PeopleZemView::Update()
{
	if (fChanged)
		gPrefs->UpdatePreviousList(fModel.get());
	fChanged = false;
	fSaved->SetColours(fModel.get());
}

// Restores the icon flag along with the colours. No change notice is sent, and a colouring window
// that is still open keeps the button disabled.
void
PeopleZemView::Revert()
{
	fModel->SetColours(fSaved.get());
	if (fCurrentIcon != nullptr)
		fCurrentIcon->SetIcon(fModel->CreateBitmap(PeopleBitmapCreator::kSmallIcon));
	fChanged = false;
}

void
PeopleZemView::UpdatePreviousIcons()
{
	PreviousListLock lock;
	for (int32 i = 0; i < kPreviousCount; i++) {
		// The views are null until the panel has been attached to a window.
		if (fPrevious[i] != nullptr)
			fPrevious[i]->UpdateImage(gPrefs->fPrevious[i].get());
	}
}

void
PeopleZemView::_MarkPersonChanged()
{
	// The person view marks the title when it hears of a change; it takes
	// the panel's news the same way as a field's.
	BView* person = Parent();
	// Takes the nearest ancestor named "PeopleView", however deeply the panel is nested; if there
	// is none, the direct parent gets the message.
	for (BView* view = Parent(); view != nullptr; view = view->Parent()) {
		if (strcmp(view->Name(), "PeopleView") == 0) {
			person = view;
			break;
		}
	}
	if (person == nullptr || Window() == nullptr)
		return;
	BMessage changed(kMsgFieldChanged);
	// Posting queues the message for the window's own loop, so the person view handles it after
	// the current call has finished.
	Window()->PostMessage(&changed, person);
}
