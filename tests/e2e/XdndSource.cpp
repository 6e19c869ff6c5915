/*
 * Plays the source side of an XDND drop over a connection opened for that one call. Drop() waits
 * for the target's XdndAware, claims the selection, sends enter and position, then runs an event
 * loop that moves from XdndStatus to XdndFinished. The target's requests for the data arrive in
 * that same loop and are answered, at whichever step they come, with the text UriList() built. A
 * failure leaves its reason in fError.
 */
#include "XdndSource.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <poll.h>

#include "common/Wait.h"

namespace e2e {

namespace {

	constexpr long kMaxVersion = 5;

	// Ends the connection on whichever return Drop() takes; the server then destroys the source
	// window too, which the early return after a refusal relies on.
	struct DisplayCloser {
		void operator()(Display* display) const { XCloseDisplay(display); }
	};

	// Passing False creates atoms the server lacks, so a missing name does not turn into None and
	// match an unset value.
	struct Atoms {
		explicit Atoms(Display* display)
		    : aware(XInternAtom(display, "XdndAware", False))
		    , enter(XInternAtom(display, "XdndEnter", False))
		    , position(XInternAtom(display, "XdndPosition", False))
		    , status(XInternAtom(display, "XdndStatus", False))
		    , drop(XInternAtom(display, "XdndDrop", False))
		    , finished(XInternAtom(display, "XdndFinished", False))
		    , leave(XInternAtom(display, "XdndLeave", False))
		    , selection(XInternAtom(display, "XdndSelection", False))
		    , copy(XInternAtom(display, "XdndActionCopy", False))
		    , uriList(XInternAtom(display, "text/uri-list", False))
		{ }

		Atom aware, enter, position, status, drop, finished, leave, selection, copy, uriList;
	};

	// The protocol version the window takes, or 0 when it takes no drops.
	long AwareVersion(Display* display, Window window, Atom aware)
	{
		Atom type = None;
		int format = 0;
		unsigned long count = 0;
		unsigned long after = 0;
		unsigned char* data = nullptr;
		if (XGetWindowProperty(
		        display, window, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data)
		        != Success
		    || data == nullptr)
			return 0;
		// Xlib hands 32-bit items over as longs, eight bytes each on 64-bit Linux, so the value is
		// read as an Atom and not as a uint32.
		long version = count == 1 && format == 32 ? long(*reinterpret_cast<Atom*>(data)) : 0;
		XFree(data);
		return version;
	}

	void SendClientMessage(Display* display, Window target, Atom type, const long (&data)[5])
	{
		XEvent event {};
		event.xclient.type = ClientMessage;
		event.xclient.display = display;
		event.xclient.window = target;
		event.xclient.message_type = type;
		event.xclient.format = 32;
		for (int i = 0; i < 5; i++)
			event.xclient.data.l[i] = data[i];
		// With NoEventMask the event goes to the client that created the target window.
		XSendEvent(display, target, False, NoEventMask, &event);
		XFlush(display);
	}

	// Hands the selection to the requestor as its property, as ICCCM asks.
	void AnswerSelectionRequest(Display* display, const XSelectionRequestEvent& request,
	    const Atoms& atoms, const std::string& uris)
	{
		XEvent reply {};
		reply.xselection.type = SelectionNotify;
		reply.xselection.display = display;
		reply.xselection.requestor = request.requestor;
		reply.xselection.selection = request.selection;
		reply.xselection.target = request.target;
		reply.xselection.time = request.time;
		// A property of None tells the requestor it was refused. Only a text/uri-list request gets
		// past this: its data is written first, then the property is named in the reply.
		reply.xselection.property = None;
		if (request.target == atoms.uriList && request.property != None) {
			XChangeProperty(display, request.requestor, request.property, atoms.uriList, 8,
			    PropModeReplace, reinterpret_cast<const unsigned char*>(uris.data()),
			    int(uris.size()));
			reply.xselection.property = request.property;
		}
		XSendEvent(display, request.requestor, False, NoEventMask, &reply);
		XFlush(display);
	}

} // namespace

XdndSource::XdndSource(std::string display, std::string target)
    : fDisplay(std::move(display))
    , fTarget(std::move(target))
{ }

std::string
XdndSource::UriList(const std::vector<std::string>& paths)
{
	static const char kHex[] = "0123456789ABCDEF";
	std::string list;
	for (const std::string& path : paths) {
		list += "file://";
		for (unsigned char c : path) {
			bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
			    || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
			if (plain) {
				list += char(c);
				continue;
			}
			list += '%';
			list += kHex[c >> 4];
			list += kHex[c & 15];
		}
		list += "\r\n";
	}
	return list;
}

status_t
XdndSource::Drop(const std::vector<std::string>& paths)
{
	std::unique_ptr<Display, DisplayCloser> owned(XOpenDisplay(fDisplay.c_str()));
	Display* display = owned.get();
	if (display == nullptr) {
		fError = "cannot open the display " + fDisplay;
		return B_ERROR;
	}
	Atoms atoms(display);
	Window target = Window(std::strtoul(fTarget.c_str(), nullptr, 10));
	long version = 0;
	// SDL marks its windows as drop targets as it creates them.
	if (!WaitUntil([&] { return (version = AwareVersion(display, target, atoms.aware)) > 0; })) {
		fError = "the window " + fTarget + " takes no drops (no XdndAware)";
		return B_ERROR;
	}
	version = std::min(version, kMaxVersion);
	Window root = DefaultRootWindow(display);
	Window source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
	// The selection must be owned before XdndEnter goes out, as the target may ask for the data
	// from then on.
	XSetSelectionOwner(display, atoms.selection, source, CurrentTime);
	XWindowAttributes attributes;
	XGetWindowAttributes(display, target, &attributes);
	int x = 0;
	int y = 0;
	Window child = None;
	XTranslateCoordinates(
	    display, target, root, attributes.width / 2, attributes.height / 2, &x, &y, &child);

	long s = long(source);
	// The version sits in the top byte, so 5 becomes 0x05000000. The low bit left at 0 says that
	// the types are all in this message: one here, and two empty places.
	SendClientMessage(
	    display, target, atoms.enter, { s, version << 24, long(atoms.uriList), 0, 0 });
	// The point is the window's centre in root coordinates, with x above the low 16 bits: 400, 300
	// is sent as 400 * 65536 + 300 = 26214700.
	SendClientMessage(display, target, atoms.position,
	    { s, 0, (long(x) << 16) | long(y), CurrentTime, long(atoms.copy) });

	std::string uris = UriList(paths);
	enum class Step { kWaitStatus, kWaitFinished, kDone } step = Step::kWaitStatus;
	// One deadline covers both replies together.
	auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
	while (step != Step::kDone && std::chrono::steady_clock::now() < deadline) {
		// XNextEvent would block past the deadline on an empty queue, so the loop sleeps in poll
		// for at most 100 ms and looks again.
		if (XPending(display) == 0) {
			struct pollfd wait = { ConnectionNumber(display), POLLIN, 0 };
			poll(&wait, 1, 100);
			continue;
		}
		XEvent event;
		XNextEvent(display, &event);
		if (event.type == SelectionRequest) {
			AnswerSelectionRequest(display, event.xselectionrequest, atoms, uris);
			continue;
		}
		if (event.type != ClientMessage)
			continue;
		if (step == Step::kWaitStatus && event.xclient.message_type == atoms.status) {
			// Bit 0 of the second value is the target's accept flag. After a refusal XdndLeave
			// ends the drag and no drop is sent.
			if ((event.xclient.data.l[1] & 1) == 0) {
				SendClientMessage(display, target, atoms.leave, { s, 0, 0, 0, 0 });
				fError = "the window refused the files (XdndStatus without accept)";
				return B_ERROR;
			}
			SendClientMessage(display, target, atoms.drop, { s, 0, CurrentTime, 0, 0 });
			step = Step::kWaitFinished;
		} else if (step == Step::kWaitFinished && event.xclient.message_type == atoms.finished) {
			step = Step::kDone;
		}
	}
	XDestroyWindow(display, source);
	XSync(display, False);
	if (step == Step::kDone)
		return B_OK;
	// The step the loop stopped in tells which reply was missing.
	fError = step == Step::kWaitStatus ? "no XdndStatus came" : "no XdndFinished came";
	return B_TIMED_OUT;
}

} // namespace e2e
