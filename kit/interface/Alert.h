// A small modal window with an icon, a wrapped text and up to three
// buttons, right-aligned, the rightmost being the default (Enter). Escape
// presses the leftmost when there are several (the cancel), as does the
// close box. Go waits for the answer in the calling thread; the alert runs
// in its own thread and never needs the caller's lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <interface/Window.h>

class BInvoker;
class PushButton;

enum button_width {
	B_WIDTH_AS_USUAL,
	B_WIDTH_FROM_WIDEST,
	B_WIDTH_FROM_LABEL,
};

enum alert_type {
	B_EMPTY_ALERT,
	B_INFO_ALERT,
	B_IDEA_ALERT,
	B_WARNING_ALERT,
	B_STOP_ALERT,
};

class BAlert : public BWindow {
public:
	BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
	    const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
	    alert_type type = B_INFO_ALERT);
	~BAlert() override;

	// Shows the alert, waits until a button is pressed, returns its index
	// (or -1 when the application quit it) and deletes the alert.
	int32 Go();
	// Returns at once; the invoker's message goes out with "which" set to
	// the index pressed. The alert deletes itself afterwards.
	status_t Go(BInvoker* invoker);

	// A key (a byte) that presses the button at index.
	void SetShortcut(int32 index, char key);
	char Shortcut(int32 index) const;
	int32 CountButtons() const { return int32(fButtons.size()); }
	PushButton* ButtonAt(int32 index) const;
	const char* Text() const { return fText.c_str(); }
	alert_type Type() const { return fType; }

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

	// The button a key presses, or -1.
	int32 IndexForKey(char key) const;

private:
	struct Waiter;
	class AlertView;

	void Layout(const std::vector<std::string>& labels, button_width width);
	void Finish(int32 index);

	std::string fText;
	alert_type fType;
	std::vector<PushButton*> fButtons;
	std::vector<char> fShortcuts;
	AlertView* fView = nullptr;
	std::shared_ptr<Waiter> fWaiter;
	std::unique_ptr<BInvoker> fInvoker;
	bool fFinished = false;
};
