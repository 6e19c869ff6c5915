// One button of the icon panel's well: the small icon of a previous colour
// set. Entries that never held an icon are drawn blended and ignore the
// mouse; the others light up under the pointer and, when clicked, hand
// their index to the panel.
#pragma once

#include <memory>

#include <interface/Bitmap.h>
#include <interface/View.h>

class PeopleBitmapCreator;

class PreviousIconView : public BView {
public:
	PreviousIconView(BRect frame, const PeopleBitmapCreator* entry, int32 index);
	~PreviousIconView() override;

	// Drops every message: the button answers the mouse only.
	void MessageReceived(BMessage* message) override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;

	// Shows the entry's colours now; the highlight is kept.
	void UpdateImage(const PeopleBitmapCreator* entry);

	int32 Index() const { return fIndex; }
	bool IsEnabled() const { return fEnabled; }
	bool IsHighlighted() const { return fHighlighted; }

private:
	void _TakeEntry(const PeopleBitmapCreator* entry);

	std::unique_ptr<BBitmap> fBitmap;
	int32 fIndex;
	bool fHighlighted = false;
	bool fEnabled = false;
};
