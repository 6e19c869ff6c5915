// A button whose faces are recorded pictures: the "off" face at rest, the
// "on" face while it is held with the pointer inside (or, for a two-state
// button, while its value is on), and the disabled faces when it is
// disabled. It invokes when released inside, and on Space or Enter while
// it has the focus.
#pragma once

#include <interface/Control.h>
#include <interface/Picture.h>

enum {
	B_ONE_STATE_BUTTON,
	B_TWO_STATE_BUTTON,
};

class BPictureButton : public BControl {
public:
	// The pictures are copied; the caller keeps its own.
	BPictureButton(BRect frame, const char* name, BPicture* off, BPicture* on, BMessage* message,
	    uint32 behavior = B_ONE_STATE_BUTTON, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 flags = B_WILL_DRAW | B_NAVIGABLE);

	void SetEnabledOff(BPicture* picture);
	void SetEnabledOn(BPicture* picture);
	void SetDisabledOff(BPicture* picture);
	void SetDisabledOn(BPicture* picture);
	const BPicture* EnabledOff() const { return &fEnabledOff; }
	const BPicture* EnabledOn() const { return &fEnabledOn; }
	const BPicture* DisabledOff() const { return &fDisabledOff; }
	const BPicture* DisabledOn() const { return &fDisabledOn; }
	void SetBehavior(uint32 behavior) { fBehavior = behavior; }
	uint32 Behavior() const { return fBehavior; }

	// Whether the pressed face shows now.
	bool IsPressed() const;
	// The face Draw plays.
	const BPicture* CurrentPicture() const;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	status_t Invoke(BMessage* message = nullptr) override;

private:
	BPicture fEnabledOff;
	BPicture fEnabledOn;
	BPicture fDisabledOff;
	BPicture fDisabledOn;
	uint32 fBehavior;
};
