/*
 * Edits three colours on a private model and answers the owner with a single message. The
 * constructor builds the views, copies the caller's colours into fWorkingModel and shows them.
 * After that a palette message changes the working model first, and the preview and swatch are
 * refreshed from it. OK sends the archived model, the other ways out send a bare code, and
 * fReported, shared by both report methods, lets only the first one through.
 */
#include "icon/PeopleZemWindow.h"

#include <app/Message.h>
#include <interface/InterfaceDefs.h>
#include <interface/Picture.h>
#include <interface/PictureButton.h>

#include "base/MessageCodes.h"
#include "icon/LargePersonView.h"
#include "icon/PaletteView.h"
#include "icon/PeopleBitmapCreator.h"
#include "icon/PeopleZemView.h"
#include "icon/ShadingStyleView.h"
#include "prefs/Preferences.h"

namespace {

// U+8272, the kanji for colour.
constexpr const char* kKanjiTitle = "\xE8\x89\xB2 me!";
constexpr const char* kTitle = "Colour me!";

struct ButtonSpec {
	const char* name;
	BRect frame;
	const char* offBitmap;
	const char* onBitmap;
	uint32 what;
};

constexpr ButtonSpec kButtons[] = {
	{ "okpb", BRect(83, 63, 99, 79), "OK Button (off)", "OK Button (on)", kMsgColourOK },
	{ "cancelpb", BRect(110, 63, 126, 79), "Cancel Button (off)", "Cancel Button (on)",
	    kMsgColourCancel },
};

} // namespace

const char*
PeopleZemWindow::TitleText(TitleScript script)
{
	return script == TitleScript::kKanji ? kKanjiTitle : kTitle;
}

// model is only read during this call and may be null; the working model then gets opaque black
// for all three colours.
PeopleZemWindow::PeopleZemWindow(const PeopleBitmapCreator* model, BMessenger owner)
    : BWindow(BRect(200, 200, 336, 424), "", B_TITLED_WINDOW,
        B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS, B_CURRENT_WORKSPACE)
    , fWorkingModel(std::make_unique<PeopleBitmapCreator>(static_cast<BFile*>(nullptr)))
    , fOwner(owner)
{
	bool kanji = gPrefs != nullptr && gPrefs->KanjiAvailable();
	SetTitle(TitleText(kanji ? TitleScript::kKanji : TitleScript::kLatin));
	_BuildViews();
	// Has to agree with the swatch, which starts with its square selected: from here on both sides
	// only flip, so a different start would never correct itself.
	fEditSkin = true;

	rgb_color skin = { 0, 0, 0, 255 };
	rgb_color shaded = skin;
	rgb_color dbShaded = skin;
	if (model != nullptr)
		model->GetColours(&skin, &shaded, &dbShaded);
	// Only the colours carry over: the answer always says the person has
	// an icon.
	fWorkingModel->SetColours(skin, shaded, dbShaded);
	// Comes after _BuildViews because it uses fPreview and fSwatch without a null check.
	_ShowColours();
}

PeopleZemWindow::~PeopleZemWindow() = default;

void
PeopleZemWindow::_BuildViews()
{
	fBackground = new BView(Bounds(), "backgroundView", B_FOLLOW_ALL_SIDES, 0);
	fBackground->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(fBackground);

	fPreview = new LargePersonView(BRect(10, 10, 63, 78));
	fBackground->AddChild(fPreview);
	fSwatch = new ShadingStyleView(BRect(83, 10, 126, 53));
	fBackground->AddChild(fSwatch);
	fPalette = new PaletteView(BRect(10, 98, 126, 214), "PaletteView");
	fBackground->AddChild(fPalette);
	_AddButtons();
}

void
PeopleZemWindow::_AddButtons()
{
	// Set before the loop, since RecordButtonFace draws with whatever mode the view has at that
	// moment.
	fBackground->SetDrawingMode(B_OP_OVER);
	for (const ButtonSpec& button : kButtons) {
		BPicture off;
		BPicture on;
		RecordButtonFace(fBackground, button.offBitmap, &off);
		RecordButtonFace(fBackground, button.onBitmap, &on);
		fBackground->AddChild(
		    new BPictureButton(button.frame, button.name, &off, &on, new BMessage(button.what),
		        B_ONE_STATE_BUTTON, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE));
	}
}

void
PeopleZemWindow::_ShowColours()
{
	rgb_color skin = { 0, 0, 0, 255 };
	rgb_color shaded = skin;
	rgb_color dbShaded = skin;
	fWorkingModel->GetColours(&skin, &shaded, &dbShaded);
	fPreview->SetColours(skin, shaded, dbShaded);
	fSwatch->SetColours(skin, shaded);
}

void
PeopleZemWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgPaletteChanged:
		_Picked();
		break;
	case kMsgShadingToggled:
		// The message carries no state, so this flips instead of setting. Each post from the
		// swatch must be handled exactly once, or the palette would edit the part without the
		// thick outline.
		fEditSkin = !fEditSkin;
		break;
	case kMsgColourOK:
		// The report goes first because Quit ends the window, and no member may be touched after
		// it.
		_ReportColours();
		Quit();
		break;
	case kMsgColourCancel:
		_ReportClosed();
		Quit();
		break;
	default:
		BWindow::MessageReceived(message);
		break;
	}
}

void
PeopleZemWindow::UnhandledKeyDown(const char* bytes, int32 numBytes)
{
	// Posted, not carried out here, so that Escape takes the same path as a click on the Cancel
	// button.
	if (numBytes == 1 && bytes[0] == B_ESCAPE)
		PostMessage(kMsgColourCancel);
}

bool
PeopleZemWindow::QuitRequested()
{
	// BApplication::_AskWindow calls this too, so the report also goes out when the whole
	// application quits.
	_ReportClosed();
	return true;
}

void
PeopleZemWindow::_Picked()
{
	fWorkingModel->SetColour(fPalette->ValueAsColour(), fEditSkin);
	// Reads all three colours back from the model, because one pick can change the shades as well
	// as the colour picked.
	_ShowColours();
}

void
PeopleZemWindow::_ReportColours()
{
	if (fReported)
		return;
	fReported = true;
	BMessage applied(kMsgColourApplied);
	// Must come before Archive, so that the archived colours carry the flag.
	fWorkingModel->SetHaveIcon(true);
	fWorkingModel->Archive(&applied);
	// An owner that has closed meanwhile answers B_BAD_PORT_ID; the colours
	// then have no one to go to, and nothing else needs them.
	fOwner.SendMessage(&applied);
}

void
PeopleZemWindow::_ReportClosed()
{
	if (fReported)
		return;
	fReported = true;
	fOwner.SendMessage(kMsgColourClosed);
}
