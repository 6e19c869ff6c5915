// A bar that scrolls a target view: arrows at both ends move by the small
// step, a click in the track pages by the large step, the thumb can be
// dragged, and the mouse wheel moves three small steps a notch. Setting the
// value scrolls the target (its bounds' origin); the bar never draws the
// target itself.
#pragma once

#include <interface/View.h>

enum orientation {
	B_HORIZONTAL,
	B_VERTICAL,
};

constexpr float B_V_SCROLL_BAR_WIDTH = 14;
constexpr float B_H_SCROLL_BAR_HEIGHT = 14;

class BScrollBar : public BView {
public:
	BScrollBar(
	    BRect frame, const char* name, BView* target, float min, float max, orientation direction);
	~BScrollBar() override;

	void SetTarget(BView* target);
	BView* Target() const { return fTarget; }
	orientation Orientation() const { return fOrientation; }

	// The value is kept within the range; a range with max below min
	// collapses to min.
	void SetRange(float min, float max);
	void GetRange(float* min, float* max) const;
	void SetSteps(float smallStep, float largeStep);
	void GetSteps(float* smallStep, float* largeStep) const;
	void SetValue(float value);
	float Value() const { return fValue; }
	// The visible part of the whole, 0..1; 0 lets the bar work it out from
	// the target's size and the range.
	void SetProportion(float proportion);
	float Proportion() const { return fProportion; }

	// Called after each change of the value; the default scrolls the target.
	virtual void ValueChanged(float newValue);

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void MessageReceived(BMessage* message) override;

	// The parts, in the bar's coordinates.
	BRect DecrementArrowFrame() const;
	BRect IncrementArrowFrame() const;
	BRect ThumbFrame() const;

private:
	enum class Part { kNone, kDecrement, kIncrement, kPageUp, kPageDown, kThumb };

	float Along(BPoint point) const;
	float TrackStart() const;
	float TrackLength() const;
	float ThumbLength() const;
	Part PartAt(BPoint where) const;
	bool IsActive() const { return fMax > fMin; }

	BView* fTarget;
	orientation fOrientation;
	float fMin;
	float fMax;
	float fValue;
	float fSmallStep = 1;
	float fLargeStep = 10;
	float fProportion = 0;
	Part fPressed = Part::kNone;
	float fGrabOffset = 0;
};
