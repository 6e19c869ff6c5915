// Files dropped on our windows from another program, by the XDND protocol
// (versions 3 to 5): it marks windows as drop targets, answers the source's
// enter, position, leave and drop messages, asks for the dropped
// text/uri-list and turns it into paths. It never waits for the source:
// the list arrives as an event of the back end's loop, and a source that
// never sends it leaves only a drop that is forgotten at the next one. It
// knows surfaces only as X windows.
#pragma once

#include <functional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;
union _XEvent;

class XDropTarget {
public:
	// dropped gets the X window and the paths of each drop of files.
	using Dropped = std::function<void(unsigned long window, std::vector<std::string> paths)>;

	XDropTarget(Display* display, Dropped dropped);

	// Marks a window as one that takes drops.
	void AddWindow(unsigned long window) const;
	// An event of the back end's loop; true when it was the drop's.
	bool Handle(const _XEvent& event);

	// The local paths of a text/uri-list: file URIs on this machine,
	// percent-decoded; comments, other schemes and other hosts left out.
	static std::vector<std::string> PathsOfUriList(const std::string& list);

private:
	static constexpr long kVersion = 5;

	void _Enter(const _XEvent& event);
	void _Position(const _XEvent& event);
	void _Drop(const _XEvent& event);
	void _Received(const _XEvent& event);
	void _Finish(bool accepted);
	bool _OffersUriList(unsigned long source, const long* data) const;
	void _Send(unsigned long type, const long (&data)[5]) const;

	Display* fDisplay;
	Dropped fDropped;
	unsigned long fAware = 0;
	unsigned long fEnter = 0;
	unsigned long fPosition = 0;
	unsigned long fStatus = 0;
	unsigned long fLeave = 0;
	unsigned long fDropMessage = 0;
	unsigned long fFinished = 0;
	unsigned long fSelection = 0;
	unsigned long fTypeList = 0;
	unsigned long fCopy = 0;
	unsigned long fUriList = 0;
	unsigned long fProperty = 0;
	// The drag under way: its source, our window under it, the version.
	unsigned long fSource = 0;
	unsigned long fTarget = 0;
	long fVersion = 0;
	bool fAcceptable = false;
	bool fDropping = false;
};
