// The clipboard and the primary selection on X: owning CLIPBOARD and
// PRIMARY with the text we copied and answering other programs' requests
// for it (TARGETS, UTF8_STRING, STRING), and reading another program's
// text, in one piece or in increments. Every wait for the other program
// has a deadline, and what it answers is checked: a program that never
// answers, goes away or hands over something that is no text costs a
// second and an error, never a hang. It works on a window of its own and
// sees the events the back end passes on; it knows nothing of surfaces.
#pragma once

#include <string>

#include <support/SupportDefs.h>

typedef struct _XDisplay Display;
union _XEvent;

enum class XSelectionName { kClipboard, kPrimary };

class XSelection {
public:
	static constexpr bigtime_t kDefaultTimeout = 1000000;
	// A property holds at most this much; text beyond it is not offered.
	static constexpr size_t kMaxText = 64 << 20;

	// Makes its window on display; Close frees it before the display goes.
	explicit XSelection(Display* display);
	~XSelection();
	XSelection(const XSelection&) = delete;
	XSelection& operator=(const XSelection&) = delete;

	void Close();
	bool IsValid() const { return fWindow != 0; }

	status_t SetText(XSelectionName name, const std::string& text);
	// B_TIMED_OUT when the owner did not answer in time, B_BAD_DATA when
	// its answer is no text, B_ERROR when it refused or nobody owns it.
	status_t GetText(XSelectionName name, std::string* text);
	void SetTimeout(bigtime_t timeout) { fTimeout = timeout; }

	// An event of the back end's loop; true when it was the selection's.
	bool Handle(const _XEvent& event);

	// Text of a property as the owner typed it, as UTF-8; false when it is
	// no text we take. type and format are the property's.
	bool DecodeText(
	    unsigned long type, int format, const std::string& bytes, std::string* text) const;

private:
	unsigned long _Atom(XSelectionName name) const;
	std::string& _Text(XSelectionName name);
	void _Answer(const _XEvent& request);
	// Puts what request asks for on its property; false to refuse.
	bool _Serve(const _XEvent& request, unsigned long property);
	status_t _Convert(unsigned long selection, unsigned long target, std::string* text);
	// Waits for the next event on our window that accepts takes; false when
	// the deadline passed first.
	bool _WaitFor(
	    bool (*accepts)(const _XEvent&, const XSelection&), bigtime_t deadline, _XEvent* event);
	// Reads and deletes our property; false when it is not there.
	bool _TakeProperty(unsigned long* type, int* format, std::string* bytes);
	status_t _ReadIncrements(
	    bigtime_t deadline, unsigned long* type, int* format, std::string* bytes);

	Display* fDisplay;
	unsigned long fWindow = 0;
	unsigned long fProperty = 0;
	unsigned long fClipboard = 0;
	unsigned long fTargets = 0;
	unsigned long fUtf8 = 0;
	unsigned long fText = 0;
	unsigned long fPlainUtf8 = 0;
	unsigned long fIncrement = 0;
	unsigned long fAwaited = 0;
	bigtime_t fTimeout = kDefaultTimeout;
	std::string fClipboardText;
	std::string fPrimaryText;
};
