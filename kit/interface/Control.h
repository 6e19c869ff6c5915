// A view the user operates to send a message: a label, a value, an enabled
// state and a target (the window unless another is set). Subclasses decide
// what a click or a key does and when to Invoke; this class only keeps the
// state and redraws when it changes.
#pragma once

#include <string>

#include <interface/Invoker.h>
#include <interface/View.h>

enum { B_CONTROL_OFF = 0, B_CONTROL_ON = 1 };

class BControl : public BView, public BInvoker {
public:
	BControl(BRect frame, const char* name, const char* label, BMessage* message,
	    uint32 resizingMode, uint32 flags);
	~BControl() override;

	virtual void SetLabel(const char* label);
	const char* Label() const { return fLabel.c_str(); }
	virtual void SetValue(int32 value);
	int32 Value() const { return fValue; }
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }

	void MakeFocus(bool focus = true) override;
	void AttachedToWindow() override;

protected:
	// Without a target of its own a control reports to its window.
	BMessenger InvokeTarget() const override;
	// The modifiers of the event being handled (0 outside one).
	uint32 CurrentModifiers() const;
	bool IsTracking() const { return fTracking; }
	void SetTracking(bool tracking) { fTracking = tracking; }
	// Press tracking for button-like controls: started by a press, the
	// pressed look follows the pointer in and out, and the release tells
	// whether it happened inside.
	void StartTracking();
	void TrackPointer(BPoint where);
	bool EndTracking(BPoint where);
	bool IsPressedInside() const { return fTracking && fInside; }

private:
	std::string fLabel;
	int32 fValue = 0;
	bool fEnabled = true;
	bool fTracking = false;
	bool fInside = false;
};
