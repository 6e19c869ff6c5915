// The icon panel of a person window: the current small icon, ten buttons
// with the last colour sets used anywhere in the program, and the button
// that opens the colouring window. It owns the person's colour model; the
// person view renders and stores the icons from it when it saves. It does
// not write files itself.
#pragma once

#include <memory>

#include <interface/View.h>

#include "prefs/SettingsRecord.h"

class BBitmap;
class BFile;
class BPicture;
class BPictureButton;
class CurrentIconView;
class PeopleBitmapCreator;
class PreviousIconView;

// Records the face of a picture button the way every OK, Cancel and colour
// button has it: the named built-in bitmap over the panel colour, drawn
// with the view's drawing mode. A missing bitmap leaves only the fill.
// Returns the bitmap's bounds (16 x 16 when it is missing).
BRect RecordButtonFace(BView* view, const char* bitmapName, BPicture* face);

class PeopleZemView : public BView {
public:
	// The file may be null (a new person: default colours); it is not owned
	// and only read here.
	PeopleZemView(BRect frame, BFile* file);
	~PeopleZemView() override;

	void MessageReceived(BMessage* message) override;
	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;

	// The person window's answer from the colouring window: the archived
	// colours of kMsgColourApplied, or null for kMsgColourClosed. Either way
	// the colour button is enabled again.
	void PeopleZemUpdate(BMessage* message);
	// A previous button was clicked: its colours become the person's.
	void PreviousSelected(int index);
	// Called after the person view has stored the icons: a changed colour
	// set joins the previous list, and the changed flag is cleared.
	void Update();
	// Back to the colours of the last save (or as read from the file); the
	// panel counts as unchanged again.
	void Revert();
	// The shared previous list changed: every button shows its new entry.
	void UpdatePreviousIcons();

	// The colours changed since the last save.
	bool Changed() const { return fChanged; }
	// The person's colours, owned by the panel; replaced whole when colours
	// are applied, so do not keep the pointer across messages.
	PeopleBitmapCreator* Model() const { return fModel.get(); }

	CurrentIconView* CurrentIcon() const { return fCurrentIcon; }
	PreviousIconView* PreviousIcon(int32 index) const;
	BPictureButton* ColourButton() const { return fColourButton; }

private:
	void _AddPreviousViews();
	void _AddColourButton();
	void _OpenColouringWindow();
	void _MarkPersonChanged();

	std::unique_ptr<PeopleBitmapCreator> fModel;
	std::unique_ptr<PeopleBitmapCreator> fSaved;
	CurrentIconView* fCurrentIcon = nullptr;
	PreviousIconView* fPrevious[kPreviousCount] = {};
	BPictureButton* fColourButton = nullptr;
	bool fChanged = false;
};
