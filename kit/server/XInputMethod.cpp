/*
 * Opens the X input method under the user's character set, makes a context for each window and
 * turns key presses into UTF-8 text and a key symbol. If no method opened, CreateContext returns
 * null, and the other calls accept that null: the focus is left alone and Lookup falls back to
 * plain Latin-1 text.
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <clocale>
#include <string>

#include <server/DisplayServer.h>
#include <server/XInputMethod.h>

namespace {

constexpr int kFirstBuffer = 64;

} // namespace

XInputMethod::XInputMethod(Display* display)
{
	// The input method follows the user's character set, and the X
	// library reads it from the C library's locale as the method opens;
	// the program itself keeps the "C" locale.
	std::string before;
	// Copied, because the next setlocale call may overwrite the string it returned.
	if (const char* current = setlocale(LC_CTYPE, nullptr))
		before = current;
	// This changes the whole process until the old value is restored below, but only the character
	// type: number formats stay as they were.
	setlocale(LC_CTYPE, "");
	if (XSupportsLocale()) {
		// "" takes XMODIFIERS from the environment (@im=ibus...).
		XSetLocaleModifiers("");
		fMethod = XOpenIM(display, nullptr, const_cast<char*>(kDisplayAppName),
		    const_cast<char*>(kDisplayAppName));
	}
	setlocale(LC_CTYPE, before.empty() ? "C" : before.c_str());
}

XInputMethod::~XInputMethod() { Close(); }

void
XInputMethod::Close()
{
	// Clearing the pointer lets the destructor call this again after an explicit Close.
	if (fMethod != nullptr)
		XCloseIM(fMethod);
	fMethod = nullptr;
}

XIC
XInputMethod::CreateContext(unsigned long window, long* eventMask)
{
	*eventMask = 0;
	if (fMethod == nullptr)
		return nullptr;
	// The method shows its own composition, where it likes.
	XIC context = XCreateIC(fMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
	    XNClientWindow, window, XNFocusWindow, window, nullptr);
	if (context == nullptr)
		return nullptr;
	unsigned long mask = 0;
	// XGetICValues returns null on success, otherwise the name of the value it could not get; the
	// mask then stays 0.
	if (XGetICValues(context, XNFilterEvents, &mask, nullptr) == nullptr)
		*eventMask = long(mask);
	return context;
}

void
XInputMethod::DestroyContext(XIC context)
{
	if (context != nullptr)
		XDestroyIC(context);
}

void
XInputMethod::SetFocus(XIC context, bool focused)
{
	if (context == nullptr)
		return;
	if (focused)
		XSetICFocus(context);
	else
		XUnsetICFocus(context);
}

std::string
XInputMethod::Lookup(XIC context, XEvent* press, unsigned long* keysym) const
{
	XKeyEvent* event = &press->xkey;
	KeySym symbol = NoSymbol;
	std::string text(kFirstBuffer, '\0');
	if (context == nullptr) {
		int length = XLookupString(event, text.data(), int(text.size()), &symbol, nullptr);
		text.resize(size_t(std::max(length, 0)));
		*keysym = symbol;
		// Latin-1 without a method.
		std::string utf8;
		for (char c : text) {
			if (uint8_t(c) < 0x80) {
				utf8.push_back(c);
				continue;
			}
			// Latin-1 codes equal the Unicode ones, so two bytes are enough: 0xE9 becomes 0xC3
			// 0xA9.
			utf8.push_back(char(0xc0 | (uint8_t(c) >> 6)));
			utf8.push_back(char(0x80 | (uint8_t(c) & 0x3f)));
		}
		return utf8;
	}
	Status status = 0;
	int length = Xutf8LookupString(context, event, text.data(), int(text.size()), &symbol, &status);
	// Here length is the size needed, and the same event may be looked up again with a buffer that
	// large.
	if (status == XBufferOverflow) {
		text.assign(size_t(length), '\0');
		length = Xutf8LookupString(context, event, text.data(), int(text.size()), &symbol, &status);
	}
	// The status alone tells which results are valid; without text the buffer holds nothing to use
	// and is emptied.
	bool hasText = status == XLookupChars || status == XLookupBoth;
	bool hasSymbol = status == XLookupKeySym || status == XLookupBoth;
	text.resize(hasText ? size_t(std::max(length, 0)) : 0);
	*keysym = hasSymbol ? symbol : NoSymbol;
	return text;
}
