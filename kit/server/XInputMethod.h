// Typed text on X through the input method: the X library's own (dead keys
// and the Compose table, see ComposeCache) or a server such as IBus or
// Fcitx speaking XIM, with one input context per window. Without an input
// method keys still type, without composition. It turns key presses into
// text and key symbols; what they mean is the back end's business.
#pragma once

#include <string>

typedef struct _XDisplay Display;
typedef struct _XIC* XIC;
typedef struct _XIM* XIM;
union _XEvent;

class XInputMethod {
public:
	explicit XInputMethod(Display* display);
	~XInputMethod();
	XInputMethod(const XInputMethod&) = delete;
	XInputMethod& operator=(const XInputMethod&) = delete;

	void Close();
	bool IsOpen() const { return fMethod != nullptr; }

	// The context of a window; null without an input method. *eventMask
	// gets the events the method needs the window to select.
	XIC CreateContext(unsigned long window, long* eventMask);
	void DestroyContext(XIC context);
	void SetFocus(XIC context, bool focused);

	// The text a key press types (UTF-8, possibly empty, possibly
	// composed) and its key symbol, 0 for none. context may be null.
	std::string Lookup(XIC context, _XEvent* press, unsigned long* keysym) const;

private:
	XIM fMethod = nullptr;
};
