// A labelled push button for the kit's own dialogs (alerts, the save
// panel): invokes when released inside or on Space while focused, and on
// Enter as the window's default button.
#pragma once

#include <interface/Control.h>

class PushButton : public BControl {
public:
	PushButton(BRect frame, const char* name, const char* label, BMessage* message,
	    uint32 resizingMode = B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);

	// The default button draws a ring and takes Enter from the window.
	void MakeDefault(bool isDefault);
	bool IsDefault() const { return fDefault; }

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void GetPreferredSize(float* width, float* height) override;

	// The width a label needs on a button, padding included.
	static float LabelWidth(const BView* view, const char* label);

private:
	bool fDefault = false;
};
