/*
 * Plays the receiving side of a drag, one event at a time, through Handle. An enter message
 * records the source, our window and the version, and settles whether a URI list is on offer;
 * position messages are answered with that verdict. A drop requests the list, and the
 * SelectionNotify that follows leads to _Received, which answers the source and then hands the
 * paths to the callback. fSource is 0 when no drag is under way, and fDropping is true only while
 * a requested list is awaited.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstring>
#include <unistd.h>

#include <server/XDropTarget.h>

namespace {

constexpr long kMinVersion = 3;
// More types than the enter message holds are in XdndTypeList.
constexpr long kMoreTypes = 1;
// A list longer than this is no drop of files.
constexpr long kMaxList = 16 << 20;

int
HexDigit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

// Percent-decoded; false for a broken escape or a NUL, which no path holds.
bool
Decode(const std::string& encoded, std::string* decoded)
{
	decoded->clear();
	for (size_t at = 0; at < encoded.size(); at++) {
		char c = encoded[at];
		if (c == '%') {
			// Both digits must lie within the string, so a trailing "%4" is a broken escape. "%20"
			// gives 2 * 16 + 0 = 32, a space, and the index then skips the two digits.
			int high = at + 2 < encoded.size() ? HexDigit(encoded[at + 1]) : -1;
			int low = high >= 0 ? HexDigit(encoded[at + 2]) : -1;
			if (low < 0)
				return false;
			c = char(high * 16 + low);
			at += 2;
		}
		// Tested after decoding, so "%00" is caught as well as a raw NUL.
		if (c == '\0')
			return false;
		decoded->push_back(c);
	}
	return true;
}

bool
IsThisHost(const std::string& host)
{
	if (host.empty() || host == "localhost")
		return true;
	// The array starts zeroed and its last byte is held back, so the name stays terminated even if
	// a long one is cut off.
	char name[256] = {};
	return gethostname(name, sizeof(name) - 1) == 0 && host == name;
}

// The path of one URI of the list; empty for one that names no local file.
std::string
PathOfUri(const std::string& uri)
{
	constexpr const char* kScheme = "file://";
	if (uri.compare(0, strlen(kScheme), kScheme) != 0)
		return "";
	size_t slash = uri.find('/', strlen(kScheme));
	if (slash == std::string::npos)
		return "";
	std::string host = uri.substr(strlen(kScheme), slash - strlen(kScheme));
	std::string path;
	if (!IsThisHost(host) || !Decode(uri.substr(slash), &path))
		return "";
	return path;
}

} // namespace

XDropTarget::XDropTarget(Display* display, Dropped dropped)
    : fDisplay(display)
    , fDropped(std::move(dropped))
{
	// False makes the server create an atom that does not exist yet, rather than answer None.
	fAware = XInternAtom(fDisplay, "XdndAware", False);
	fEnter = XInternAtom(fDisplay, "XdndEnter", False);
	fPosition = XInternAtom(fDisplay, "XdndPosition", False);
	fStatus = XInternAtom(fDisplay, "XdndStatus", False);
	fLeave = XInternAtom(fDisplay, "XdndLeave", False);
	fDropMessage = XInternAtom(fDisplay, "XdndDrop", False);
	fFinished = XInternAtom(fDisplay, "XdndFinished", False);
	fSelection = XInternAtom(fDisplay, "XdndSelection", False);
	fTypeList = XInternAtom(fDisplay, "XdndTypeList", False);
	fCopy = XInternAtom(fDisplay, "XdndActionCopy", False);
	fUriList = XInternAtom(fDisplay, "text/uri-list", False);
	fProperty = XInternAtom(fDisplay, "ZEM_DROP", False);
}

void
XDropTarget::AddWindow(unsigned long window) const
{
	// Xlib takes 32-bit property items as an array of longs, which are 8 bytes on 64-bit systems,
	// so this has to be an Atom and not a 32-bit integer.
	Atom version = kVersion;
	XChangeProperty(fDisplay, window, fAware, XA_ATOM, 32, PropModeReplace,
	    reinterpret_cast<const unsigned char*>(&version), 1);
}

bool
XDropTarget::Handle(const XEvent& event)
{
	// Answers for other selections, such as the clipboard, are not claimed here and stay with the
	// caller.
	if (event.type == SelectionNotify && event.xselection.selection == fSelection) {
		_Received(event);
		return true;
	}
	if (event.type != ClientMessage || event.xclient.format != 32)
		return false;
	unsigned long type = event.xclient.message_type;
	if (type == fEnter)
		_Enter(event);
	else if (type == fPosition)
		_Position(event);
	else if (type == fLeave)
		fSource = 0;
	else if (type == fDropMessage)
		_Drop(event);
	else
		return false;
	return true;
}

void
XDropTarget::_Enter(const XEvent& event)
{
	const long* data = event.xclient.data.l;
	fSource = static_cast<unsigned long>(data[0]);
	fTarget = event.xclient.window;
	// The version is the top byte: 0x05000001 gives 5, with the lowest bit saying that there are
	// more types. Shifting as unsigned keeps a set top bit from turning the version negative; a
	// newer version is capped at ours.
	fVersion = std::min(static_cast<long>(static_cast<unsigned long>(data[1]) >> 24), kVersion);
	// Gives up a drop whose list never came; should it still arrive, _Received reads it and
	// ignores it.
	fDropping = false;
	fAcceptable = fVersion >= kMinVersion && _OffersUriList(fSource, data);
}

bool
XDropTarget::_OffersUriList(unsigned long source, const long* data) const
{
	if (!(data[1] & kMoreTypes)) {
		// The message itself has room for three types, in items 2 to 4.
		for (int i = 2; i < 5; i++) {
			if (static_cast<unsigned long>(data[i]) == fUriList)
				return true;
		}
		return false;
	}
	Atom type = None;
	int format = 0;
	unsigned long count = 0;
	unsigned long left = 0;
	unsigned char* value = nullptr;
	bool found = false;
	// The length counts 32-bit units, so at most 256 types are looked at.
	if (XGetWindowProperty(fDisplay, source, fTypeList, 0, 256, False, XA_ATOM, &type, &format,
	        &count, &left, &value)
	        == Success
	    && type == XA_ATOM && format == 32 && value != nullptr) {
		const Atom* types = reinterpret_cast<const Atom*>(value);
		for (unsigned long i = 0; i < count && !found; i++)
			found = types[i] == fUriList;
	}
	// Xlib can hand back memory even when the type or format is not the one wanted, so this stands
	// outside the test.
	if (value != nullptr)
		XFree(value);
	return found;
}

void
XDropTarget::_Send(unsigned long type, const long (&data)[5]) const
{
	XEvent message;
	std::memset(&message, 0, sizeof(message));
	message.xclient.type = ClientMessage;
	message.xclient.display = fDisplay;
	message.xclient.window = fSource;
	message.xclient.message_type = type;
	message.xclient.format = 32;
	for (int i = 0; i < 5; i++)
		message.xclient.data.l[i] = data[i];
	// With no event mask the server delivers the message to the client that created the window,
	// whatever events it selected. Without the flush it could sit in the output buffer while the
	// source waits.
	XSendEvent(fDisplay, fSource, False, NoEventMask, &message);
	XFlush(fDisplay);
}

void
XDropTarget::_Position(const XEvent& event)
{
	// Messages from a source other than the current one are dropped. The test for 0 is needed too,
	// or a message naming window 0 would match the idle state.
	if (fSource == 0 || static_cast<unsigned long>(event.xclient.data.l[0]) != fSource)
		return;
	long accept = fAcceptable ? 1 : 0;
	// The whole window takes the drop: no rectangle to be asked again for.
	_Send(fStatus, { long(fTarget), accept, 0, 0, fAcceptable ? long(fCopy) : long(None) });
}

void
XDropTarget::_Drop(const XEvent& event)
{
	if (fSource == 0 || static_cast<unsigned long>(event.xclient.data.l[0]) != fSource)
		return;
	// A refused drop is still answered, so that the source need not wait for a transfer that will
	// not happen.
	if (!fAcceptable) {
		_Finish(false);
		return;
	}
	fDropping = true;
	Time time = fVersion >= 1 ? Time(event.xclient.data.l[2]) : CurrentTime;
	// This only asks: the list is to be stored in fProperty on fTarget, and a later
	// SelectionNotify tells of it.
	XConvertSelection(fDisplay, fSelection, fUriList, fProperty, fTarget, time);
	XFlush(fDisplay);
}

void
XDropTarget::_Received(const XEvent& event)
{
	unsigned long window = event.xselection.requestor;
	Atom type = None;
	int format = 0;
	unsigned long count = 0;
	unsigned long left = 0;
	unsigned char* value = nullptr;
	// The read length is in 4-byte units, 4194304 of them for 16 MiB. A longer list leaves bytes
	// over and is rejected whole, not cut in the middle of a path. Passing True deletes the
	// property once it has been read to its end.
	std::string list;
	// None: the source refused.
	if (event.xselection.property == fProperty
	    && XGetWindowProperty(fDisplay, window, fProperty, 0, kMaxList / 4, True, AnyPropertyType,
	           &type, &format, &count, &left, &value)
	        == Success
	    && format == 8 && left == 0 && value != nullptr)
		list.assign(reinterpret_cast<const char*>(value), count);
	if (value != nullptr)
		XFree(value);
	// Only the drop we asked for ends a drag.
	if (!fDropping || window != fTarget)
		return;
	std::vector<std::string> paths = PathsOfUriList(list);
	// The source is answered before the callback runs, so slow work there does not keep it
	// waiting. A refused or unreadable list has no paths and is reported as not accepted.
	_Finish(!paths.empty());
	if (!paths.empty() && fDropped)
		fDropped(window, std::move(paths));
}

void
XDropTarget::_Finish(bool accepted)
{
	// Must be sent before fSource is cleared, since _Send addresses the message to it.
	if (fVersion >= 2)
		_Send(fFinished,
		    { long(fTarget), accepted ? 1 : 0, accepted ? long(fCopy) : long(None), 0, 0 });
	fSource = 0;
	fDropping = false;
}

std::vector<std::string>
XDropTarget::PathsOfUriList(const std::string& list)
{
	std::vector<std::string> paths;
	size_t at = 0;
	while (at < list.size()) {
		// Lines may end in CR LF or in LF alone. A last line without either runs to the end, and
		// the position then passes the size and ends the loop.
		size_t end = list.find('\n', at);
		if (end == std::string::npos)
			end = list.size();
		std::string line = list.substr(at, end - at);
		at = end + 1;
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		if (line.empty() || line[0] == '#')
			continue;
		std::string path = PathOfUri(line);
		if (!path.empty())
			paths.push_back(path);
	}
	return paths;
}
