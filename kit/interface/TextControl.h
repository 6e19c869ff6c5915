// A label and a one-line text field: the label left of the divider, a
// sunken text box right of it holding the text view (the first child). It
// sends its modification message to its target on every change the user
// makes (SetText makes none) and its own message when Enter is pressed.
#pragma once

#include <memory>

#include <interface/Control.h>

class BTextView;

class BTextControl : public BControl {
public:
	BTextControl(BRect frame, const char* name, const char* label, const char* text,
	    BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BTextControl() override;

	void SetText(const char* text);
	const char* Text() const;
	BTextView* TextView() const { return fTextView; }

	// Takes ownership; null stops the reports.
	void SetModificationMessage(BMessage* message);
	BMessage* ModificationMessage() const { return fModificationMessage.get(); }

	// The x (own coordinates) where the text box begins.
	void SetDivider(float x);
	float Divider() const { return fDivider; }

	void SetEnabled(bool enabled) override;
	void MakeFocus(bool focus = true) override;
	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void FrameResized(float width, float height) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void GetPreferredSize(float* width, float* height) override;

private:
	class Input;
	friend class Input;

	void LayoutTextView();
	void UserModified();

	BTextView* fTextView;
	std::unique_ptr<BMessage> fModificationMessage;
	float fDivider;
};
