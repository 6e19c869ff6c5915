/*
 * Owns and fetches selection text through one small unmapped window. SetText stores the text and
 * claims the selection; later requests for it reach _Answer, from Handle in the normal event loop
 * or from _WaitFor while a fetch is under way. GetText hands back our own text directly, or has
 * _Convert ask the owner to put its text on fProperty and take it off again, in pieces when the
 * owner announces increments. Text is kept as UTF-8 and converted only on the way in (DecodeText)
 * or out (_Serve). fProperty and fAwaited are shared by all fetches, so only one can run at a
 * time.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <poll.h>
#include <vector>

#include <server/XSelection.h>
#include <support/OS.h>

namespace {

// Valid UTF-8, shortest forms only, no surrogates.
bool
IsUtf8(const std::string& bytes)
{
	size_t at = 0;
	while (at < bytes.size()) {
		uint8 lead = uint8(bytes[at]);
		// The leading one bits give the length: 0xe2 >> 4 is 0xe, so three bytes. A continuation
		// byte such as 0x80 fits no row and yields 0.
		size_t length = lead < 0x80 ? 1
		    : (lead >> 5) == 0x6    ? 2
		    : (lead >> 4) == 0xe    ? 3
		    : (lead >> 3) == 0x1e   ? 4
		                            : 0;
		// Checked before any following byte is read, so a sequence cut off at the end is refused,
		// not read past.
		if (length == 0 || at + length > bytes.size())
			return false;
		// The mask keeps the lead's payload bits: 0x1f for two bytes, 0x0f for three, 0x07 for
		// four. For c3 a9 that gives 3, then (3 << 6) | 0x29 = 0xe9.
		uint32 code = length == 1 ? lead : lead & (0x7f >> length);
		for (size_t i = 1; i < length; i++) {
			uint8 next = uint8(bytes[at + i]);
			if ((next & 0xc0) != 0x80)
				return false;
			code = (code << 6) | (next & 0x3f);
		}
		// Indexed by length: the smallest code that needs so many bytes. c0 80 decodes to 0, below
		// 0x80, and is refused.
		constexpr uint32 kSmallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
		if (code < kSmallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
			return false;
		at += length;
	}
	return true;
}

std::string
Latin1ToUtf8(const std::string& bytes)
{
	std::string text;
	for (char c : bytes) {
		uint8 byte = uint8(c);
		if (byte < 0x80) {
			text.push_back(c);
			continue;
		}
		// A Latin-1 byte is its own code point, so 0x80 to 0xff take exactly two bytes: 0xe9
		// becomes c3 a9.
		text.push_back(char(0xc0 | (byte >> 6)));
		text.push_back(char(0x80 | (byte & 0x3f)));
	}
	return text;
}

// What STRING can hold of UTF-8 text: Latin-1, '?' for the rest.
std::string
Utf8ToLatin1(const std::string& text)
{
	std::string bytes;
	for (size_t at = 0; at < text.size();) {
		uint8 lead = uint8(text[at]);
		size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
		// Leads up to 0xc3 cover U+0080 to U+00FF: c3 a9 gives 0xe9 back. A longer character, such
		// as the three-byte euro sign, becomes a single '?', since the offset moves on by the
		// whole length.
		if (length == 2 && at + 1 < text.size() && lead <= 0xc3)
			bytes.push_back(char(((lead & 0x1f) << 6) | (uint8(text[at + 1]) & 0x3f)));
		else
			bytes.push_back(length == 1 ? char(lead) : '?');
		at += length;
	}
	return bytes;
}

} // namespace

XSelection::XSelection(Display* display)
    : fDisplay(display)
{
	// fWindow stays 0, so IsValid is false and SetText and GetText return B_NO_INIT.
	if (fDisplay == nullptr)
		return;
	XSetWindowAttributes attributes;
	std::memset(&attributes, 0, sizeof(attributes));
	// Without this mask the server would not report new values of fProperty, and _ReadIncrements
	// would wait in vain. Selection events need no mask.
	attributes.event_mask = PropertyChangeMask;
	fWindow = XCreateWindow(fDisplay, DefaultRootWindow(fDisplay), -10, -10, 1, 1, 0, 0, InputOnly,
	    CopyFromParent, CWEventMask, &attributes);
	fProperty = XInternAtom(fDisplay, "ZEM_SELECTION", False);
	fClipboard = XInternAtom(fDisplay, "CLIPBOARD", False);
	fTargets = XInternAtom(fDisplay, "TARGETS", False);
	fUtf8 = XInternAtom(fDisplay, "UTF8_STRING", False);
	fText = XInternAtom(fDisplay, "TEXT", False);
	fPlainUtf8 = XInternAtom(fDisplay, "text/plain;charset=utf-8", False);
	fIncrement = XInternAtom(fDisplay, "INCR", False);
}

XSelection::~XSelection() { Close(); }

void
XSelection::Close()
{
	// Zero marks the window as freed, so the destructor after an explicit Close does nothing. The
	// first call needs the display still open.
	if (fWindow != 0)
		XDestroyWindow(fDisplay, fWindow);
	fWindow = 0;
}

unsigned long
XSelection::_Atom(XSelectionName name) const
{
	return name == XSelectionName::kClipboard ? fClipboard : XA_PRIMARY;
}

std::string&
XSelection::_Text(XSelectionName name)
{
	return name == XSelectionName::kClipboard ? fClipboardText : fPrimaryText;
}

status_t
XSelection::SetText(XSelectionName name, const std::string& text)
{
	if (!IsValid())
		return B_NO_INIT;
	// Stored before the claim, so that a request arriving right after it finds the new text.
	_Text(name) = text;
	XSetSelectionOwner(fDisplay, _Atom(name), fWindow, CurrentTime);
	// XSetSelectionOwner does not say whether the claim held; asking for the owner does.
	return XGetSelectionOwner(fDisplay, _Atom(name)) == fWindow ? B_OK : B_ERROR;
}

status_t
XSelection::GetText(XSelectionName name, std::string* text)
{
	if (!IsValid())
		return B_NO_INIT;
	::Window owner = XGetSelectionOwner(fDisplay, _Atom(name));
	if (owner == None)
		return B_ERROR;
	if (owner == fWindow) {
		*text = _Text(name);
		return B_OK;
	}
	// Only a refusal is tried again as STRING. After a timeout a second request would make the
	// caller wait twice.
	status_t status = _Convert(_Atom(name), fUtf8, text);
	// Older programs know no UTF-8 and refuse the first request.
	if (status == B_ERROR)
		status = _Convert(_Atom(name), XA_STRING, text);
	return status;
}

status_t
XSelection::_Convert(unsigned long selection, unsigned long target, std::string* text)
{
	bigtime_t deadline = system_time() + fTimeout;
	// A value left by an answer that came too late must not pass for the answer to this request.
	XDeleteProperty(fDisplay, fWindow, fProperty);
	XConvertSelection(fDisplay, selection, target, fProperty, fWindow, CurrentTime);
	XFlush(fDisplay);
	fAwaited = selection;
	XEvent event;
	// Captures nothing, so that it converts to the function pointer _WaitFor takes; the object
	// comes in as self instead.
	auto notified = [](const XEvent& event, const XSelection& self) {
		return event.type == SelectionNotify && event.xselection.requestor == self.fWindow
		    && event.xselection.selection == self.fAwaited;
	};
	if (!_WaitFor(notified, deadline, &event))
		return B_TIMED_OUT;
	// An owner refuses by naming no property. This is the only B_ERROR from here, which is what
	// lets GetText take it as a refusal.
	if (event.xselection.property == None)
		return B_ERROR;
	unsigned long type = None;
	int format = 0;
	std::string bytes;
	if (!_TakeProperty(&type, &format, &bytes))
		return B_BAD_DATA;
	// The property only announces pieces. _TakeProperty has deleted it by now, and that deletion
	// is the owner's signal to send the first one.
	if (type == fIncrement) {
		status_t status = _ReadIncrements(deadline, &type, &format, &bytes);
		if (status != B_OK)
			return status;
	}
	return DecodeText(type, format, bytes, text) ? B_OK : B_BAD_DATA;
}

status_t
XSelection::_ReadIncrements(
    bigtime_t deadline, unsigned long* type, int* format, std::string* bytes)
{
	bytes->clear();
	// Our own deletions raise PropertyNotify as well, with the state PropertyDelete, and must not
	// count as pieces.
	auto newValue = [](const XEvent& event, const XSelection& self) {
		return event.type == PropertyNotify && event.xproperty.window == self.fWindow
		    && event.xproperty.atom == self.fProperty && event.xproperty.state == PropertyNewValue;
	};
	for (;;) {
		XEvent event;
		// Each piece gets the whole time again: a large text is slow, not
		// stuck, while pieces keep coming.
		if (!_WaitFor(newValue, deadline, &event))
			return B_TIMED_OUT;
		deadline = system_time() + fTimeout;
		std::string piece;
		unsigned long pieceType = None;
		// Gone again before we looked: a change we saw late.
		if (!_TakeProperty(&pieceType, format, &piece))
			continue;
		// An empty piece ends the transfer. A piece of a format other than 8 also reads as empty
		// and ends it; DecodeText then refuses that format.
		if (piece.empty())
			return B_OK;
		*type = pieceType;
		// Tested before appending, so the sum of the pieces never exceeds kMaxText, however many
		// come.
		if (bytes->size() + piece.size() > kMaxText)
			return B_BAD_DATA;
		bytes->append(piece);
	}
}

bool
XSelection::_TakeProperty(unsigned long* type, int* format, std::string* bytes)
{
	unsigned long count = 0;
	unsigned long left = 0;
	unsigned char* value = nullptr;
	Atom actualType = None;
	// The length counts units of four bytes, hence kMaxText / 4. The server deletes the property
	// only when the read reached its end; a longer value stays and leaves a rest in left.
	int status = XGetWindowProperty(fDisplay, fWindow, fProperty, 0, long(kMaxText / 4), True,
	    AnyPropertyType, &actualType, format, &count, &left, &value);
	// A missing property is no error to the library: the status is Success and the type None.
	bool found = status == Success && actualType != None;
	if (found && value != nullptr) {
		// Format 32 comes as longs; only text (format 8) is read as bytes.
		size_t size = *format == 8 ? count : 0;
		bytes->assign(reinterpret_cast<const char*>(value), size);
	}
	if (value != nullptr)
		XFree(value);
	*type = actualType;
	return found && left == 0;
}

bool
XSelection::DecodeText(
    unsigned long type, int format, const std::string& bytes, std::string* text) const
{
	if (format != 8)
		return false;
	if (type == XA_STRING) {
		*text = Latin1ToUtf8(bytes);
		return true;
	}
	// A type that promises UTF-8 is still checked byte by byte, and text stays untouched on
	// refusal.
	if ((type != fUtf8 && type != fText && type != fPlainUtf8) || !IsUtf8(bytes))
		return false;
	*text = bytes;
	return true;
}

bool
XSelection::_WaitFor(
    bool (*accepts)(const XEvent&, const XSelection&), bigtime_t deadline, XEvent* event)
{
	// XCheckIfEvent hands its predicate a single pointer, so the test and the object travel
	// together.
	struct Match {
		bool (*accepts)(const XEvent&, const XSelection&);
		XSelection* self;
	} match { accepts, this };
	auto predicate = [](Display*, XEvent* event, XPointer argument) -> Bool {
		Match* match = reinterpret_cast<Match*>(argument);
		// Another program asking for ours meanwhile is answered too: it
		// may be the one we wait for.
		return match->accepts(*event, *match->self) || event->type == SelectionRequest;
	};
	for (;;) {
		// The queue is searched before sleeping, because events the library has already read do
		// not make the descriptor readable. Events the predicate turns down stay queued in their
		// order.
		while (XCheckIfEvent(fDisplay, event, predicate, reinterpret_cast<XPointer>(&match))) {
			if (accepts(*event, *this))
				return true;
			_Answer(*event);
		}
		bigtime_t left = deadline - system_time();
		if (left <= 0)
			return false;
		pollfd wait = { ConnectionNumber(fDisplay), POLLIN, 0 };
		// Rounded up, so that a rest of 400 microseconds waits 1 ms instead of spinning with 0.
		// The wait is cut into slices of at most a second, after which the deadline is looked at
		// again.
		int milliseconds = int(std::min<bigtime_t>((left + 999) / 1000, 1000));
		if (poll(&wait, 1, milliseconds) < 0)
			return false;
		// Reads what came, so the next look sees it; an error on the
		// connection the library reports itself.
		if (wait.revents & (POLLIN | POLLHUP | POLLERR))
			XEventsQueued(fDisplay, QueuedAfterReading);
	}
}

bool
XSelection::Handle(const XEvent& event)
{
	if (event.type == SelectionRequest && event.xselectionrequest.owner == fWindow) {
		_Answer(event);
		return true;
	}
	if (event.type == SelectionClear && event.xselectionclear.window == fWindow) {
		// Another program's text is the selection now.
		if (event.xselectionclear.selection == fClipboard)
			fClipboardText.clear();
		else if (event.xselectionclear.selection == XA_PRIMARY)
			fPrimaryText.clear();
		return true;
	}
	// Late answers and changes of our own property are claimed here too, so the back end looks no
	// further at them.
	return (event.type == SelectionNotify && event.xselection.requestor == fWindow)
	    || (event.type == PropertyNotify && event.xproperty.window == fWindow);
}

void
XSelection::_Answer(const XEvent& request)
{
	const XSelectionRequestEvent& asked = request.xselectionrequest;
	// Programs older than the rules name no property: the target is it.
	unsigned long property = asked.property != None ? asked.property : asked.target;
	XEvent reply;
	std::memset(&reply, 0, sizeof(reply));
	reply.xselection.type = SelectionNotify;
	reply.xselection.display = fDisplay;
	reply.xselection.requestor = asked.requestor;
	reply.xselection.selection = asked.selection;
	reply.xselection.target = asked.target;
	reply.xselection.time = asked.time;
	// The property is written before the notice goes out, since the requestor reads it on being
	// notified. None tells it of the refusal.
	reply.xselection.property = _Serve(request, property) ? property : None;
	// The requestor may be gone; the error handler forgives that.
	XSendEvent(fDisplay, asked.requestor, False, NoEventMask, &reply);
	XFlush(fDisplay);
}

bool
XSelection::_Serve(const XEvent& request, unsigned long property)
{
	const XSelectionRequestEvent& asked = request.xselectionrequest;
	const std::string* text = nullptr;
	if (asked.selection == fClipboard)
		text = &fClipboardText;
	else if (asked.selection == XA_PRIMARY)
		text = &fPrimaryText;
	else
		return false;
	if (asked.target == fTargets) {
		// Format 32 data is passed as longs, which Atom is. The list has to agree with the targets
		// answered below.
		Atom targets[] = { fTargets, fUtf8, XA_STRING, fText, fPlainUtf8 };
		XChangeProperty(fDisplay, asked.requestor, property, XA_ATOM, 32, PropModeReplace,
		    reinterpret_cast<const unsigned char*>(targets), int(std::size(targets)));
		return true;
	}
	std::string bytes;
	unsigned long type = asked.target;
	if (asked.target == fUtf8 || asked.target == fText || asked.target == fPlainUtf8) {
		bytes = *text;
		// TEXT leaves the encoding to the owner, so the answer is typed with the encoding used,
		// UTF8_STRING.
		type = asked.target == fText ? fUtf8 : asked.target;
	} else if (asked.target == XA_STRING) {
		bytes = Utf8ToLatin1(*text);
	} else {
		return false;
	}
	// FIXME: Text beyond one request would need increments.
	size_t limit = size_t(XExtendedMaxRequestSize(fDisplay) != 0 ? XExtendedMaxRequestSize(fDisplay)
	                                                             : XMaxRequestSize(fDisplay))
	        * 4
	    - 64;
	if (bytes.size() > limit)
		return false;
	XChangeProperty(fDisplay, asked.requestor, property, type, 8, PropModeReplace,
	    reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
	return true;
}
