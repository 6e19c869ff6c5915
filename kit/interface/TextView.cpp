/*
 * Edits and draws one line of text. Keys, clicks, clipboard commands and input method events work
 * on fBuffer, and edits and caret moves then go through Changed(), which scrolls, restarts the
 * caret's blinking, redraws and, for an edit, calls Modified(). Two kinds of byte offset are in
 * use, into the stored text and into the line shown. They differ while typing is hidden and while
 * uncommitted input from fInline stands at the caret; ShownOffset(), DisplayOffset() and
 * TextOffset() convert between them. Drawing, clicks and caret moves all measure on the line from
 * DisplayLayout().
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include <app/AppDefs.h>
#include <app/Clipboard.h>
#include <app/Looper.h>
#include <app/Message.h>
#include <interface/InterfaceDefs.h>
#include <interface/TextLayout.h>
#include <interface/TextMetrics.h>
#include <interface/TextView.h>
#include <interface/Window.h>
#include <server/DisplayServer.h>
#include <support/OS.h>

namespace {

constexpr float kInset = 2;
constexpr bigtime_t kDoubleClickTime = 500000;
constexpr float kDoubleClickSlop = 4;
// U+2022 BULLET, what hidden typing shows for each character.
constexpr const char* kBullet = "\xE2\x80\xA2";
constexpr int32 kBulletBytes = 3;
// Room a hidden field keeps from the start, so that typing never moves the
// text and leaves a copy of it in freed memory.
constexpr size_t kHiddenRoom = 256;

// The "be:opcode" values of B_INPUT_METHOD_EVENT.
enum : int32 {
	kInputMethodStarted = 0,
	kInputMethodStopped = 1,
	kInputMethodChanged = 2,
};

// A one-line field keeps line breaks and tabs out: each becomes a blank.
std::string
OneLine(std::string text)
{
	std::string result;
	result.reserve(text.size());
	for (size_t i = 0; i < text.size(); i++) {
		char c = text[i];
		// Drops the first half of a CR LF pair, so "a\r\nb" becomes "a b" with one blank.
		if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
			continue;
		result += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
	}
	return result;
}

} // namespace

BTextView::BTextView(
    BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , fTextRect(textRect)
{
	SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
	SetLowColor(ViewColor());
	SetHighColor(ui_color(B_DOCUMENT_TEXT_COLOR));
}

BTextView::~BTextView()
{
	if (fTypingHidden)
		WipeText();
}

// Replaces the text with zeros and then with nothing. The zeros number the buffer's capacity or
// kHiddenRoom, whichever is larger: 256 for a capacity of 40. Uncommitted input is overwritten
// too, since it also holds what was typed.
void
BTextView::WipeText()
{
	// Overwritten within its capacity, the buffer stays where it is.
	std::string zeros(std::max(fBuffer.Text().capacity(), kHiddenRoom), '\0');
	fBuffer.SetText(zeros.data(), int32(zeros.size()));
	fBuffer.SetText("", 0);
	fInline.assign(fInline.capacity(), '\0');
	fInline.clear();
}

// Turning hiding on takes the text out, wipes the buffer, puts the text back and overwrites the
// copy. The scroll position starts over because bullets and letters differ in width.
void
BTextView::HideTyping(bool hidden)
{
	if (hidden == fTypingHidden)
		return;
	fTypingHidden = hidden;
	if (hidden) {
		std::string kept = fBuffer.Text();
		WipeText();
		fBuffer.SetText(kept.data(), int32(kept.size()));
		kept.assign(kept.capacity(), '\0');
	}
	fScrollX = 0;
	Changed(Change::kDisplay);
}

void
BTextView::SetText(const char* text)
{
	SetText(text, text != nullptr ? int32(strlen(text)) : 0);
}

// Counts as a display change, not an edit, so Modified() is not called. BTextControl relies on
// this to send no modification message for a text set by the program.
void
BTextView::SetText(const char* text, int32 length)
{
	if (fTypingHidden)
		WipeText();
	fInline.clear();
	fBuffer.SetText(text, length);
	fScrollX = 0;
	Changed(Change::kDisplay);
}

void
BTextView::Insert(const char* text)
{
	Insert(text, text != nullptr ? int32(strlen(text)) : 0);
}

// Inserts at the start of the selection without replacing it. Unlike SetText() this counts as an
// edit and reaches Modified().
void
BTextView::Insert(const char* text, int32 length)
{
	Insert(fBuffer.SelectionStart(), text, length);
}

void
BTextView::Insert(int32 offset, const char* text, int32 length)
{
	if (fBuffer.Insert(text, length, offset) > 0)
		Changed(Change::kEdit);
}

void
BTextView::Delete()
{
	Delete(fBuffer.SelectionStart(), fBuffer.SelectionEnd());
}

void
BTextView::Delete(int32 start, int32 end)
{
	// The lengths are compared so that a range that removes nothing is not reported as an edit.
	int32 before = fBuffer.Length();
	fBuffer.Delete(start, end);
	if (fBuffer.Length() != before)
		Changed(Change::kEdit);
}

// Takes the ends in either order: Select(7, 3) selects 3 to 7. In a field that is not selectable
// it only moves the caret to start.
void
BTextView::Select(int32 start, int32 end)
{
	if (!fSelectable)
		end = start;
	fBuffer.Select(std::min(start, end), std::max(start, end));
	Changed(Change::kDisplay);
}

void
BTextView::SelectAll()
{
	Select(0, fBuffer.Length());
}

void
BTextView::GetSelection(int32* start, int32* end) const
{
	if (start != nullptr)
		*start = fBuffer.SelectionStart();
	if (end != nullptr)
		*end = fBuffer.SelectionEnd();
}

// Uncommitted input is dropped, because HandleInputMethod() ignores further changes to it while
// the field is read-only.
void
BTextView::MakeEditable(bool editable)
{
	if (editable == fEditable)
		return;
	fEditable = editable;
	fInline.clear();
	Invalidate();
}

void
BTextView::MakeSelectable(bool selectable)
{
	if (selectable == fSelectable)
		return;
	fSelectable = selectable;
	if (!selectable)
		fBuffer.Select(fBuffer.Caret(), fBuffer.Caret());
	Invalidate();
}

void
BTextView::Cut(BClipboard* clipboard)
{
	if (!fEditable || fTypingHidden || !fBuffer.HasSelection())
		return;
	Copy(clipboard);
	fBuffer.ReplaceSelection("", 0);
	Changed(Change::kEdit);
}

// Does nothing while typing is hidden, and neither does Cut(), so hidden text does not reach the
// clipboard this way. What was on the clipboard goes only once there is a selection and the lock
// is held.
void
BTextView::Copy(BClipboard* clipboard)
{
	if (!fSelectable || fTypingHidden || !fBuffer.HasSelection() || clipboard == nullptr)
		return;
	if (!clipboard->Lock())
		return;
	clipboard->Clear();
	BClipboard::SetPlainText(clipboard->Data(), fBuffer.SelectedText());
	clipboard->Commit();
	clipboard->Unlock();
}

void
BTextView::Paste(BClipboard* clipboard)
{
	if (!fEditable || clipboard == nullptr || !clipboard->Lock())
		return;
	// The text is copied out and the clipboard unlocked before the edit, so whatever Modified()
	// sets off runs without the lock. A clipboard without text leaves the selection alone.
	std::string text = OneLine(BClipboard::PlainText(clipboard->Data()));
	clipboard->Unlock();
	if (text.empty())
		return;
	if (fBuffer.ReplaceSelection(text.data(), int32(text.size())))
		Changed(Change::kEdit);
}

bool
BTextView::AcceptsPaste(BClipboard* clipboard)
{
	if (!fEditable || clipboard == nullptr || !clipboard->Lock())
		return false;
	bool hasText = !BClipboard::PlainText(clipboard->Data()).empty();
	clipboard->Unlock();
	return hasText;
}

// Returns the line as the user sees it: bullets, the plain text, or the text with uncommitted
// input at the caret. Callers share ownership, so a line they hold outlives its replacement by a
// later call.
std::shared_ptr<const TextLayout>
BTextView::DisplayLayout() const
{
	BFont font;
	GetFont(&font);
	// Asked for several times by every blink and key: the line kept is
	// checked against the text and font rather than looked up again.
	bool sameFont = fLayout != nullptr && fLayoutFont == font;
	// sameFont is also false before the first layout, so the comparisons below never look into a
	// null fLayout.
	if (fTypingHidden) {
		std::string bullets;
		int32 shown = ShownOffset(TextLength()) + ShownInlineLength();
		for (int32 at = 0; at < shown; at += kBulletBytes)
			bullets += kBullet;
		if (!sameFont || fLayout->Text() != bullets)
			fLayout = font.Layout(bullets.data(), int32(bullets.size()));
	} else if (fInline.empty()) {
		if (!sameFont || fLayout->Text() != fBuffer.Text())
			fLayout = font.Layout(Text(), TextLength());
	} else {
		// Uncommitted input shows at the caret, shaped with its neighbours.
		std::string shown = fBuffer.Text();
		shown.insert(size_t(fBuffer.Caret()), fInline);
		if (!sameFont || fLayout->Text() != shown)
			fLayout = font.Layout(shown.data(), int32(shown.size()));
	}
	fLayoutFont = font;
	return fLayout;
}

// Makes room for uncommitted input, which is shown at the caret. With the caret at 3 and 2 bytes
// uncommitted, offset 4 becomes 6 while 3 stays 3, in front of the input.
int32
BTextView::DisplayOffset(int32 offset) const
{
	return ShownOffset(offset) + (offset > fBuffer.Caret() ? ShownInlineLength() : 0);
}

// Leaves uncommitted input out. Hidden text shows one bullet per grapheme cluster: in "añb", where
// ñ takes two bytes, offset 3 lies after two clusters and becomes 6.
int32
BTextView::ShownOffset(int32 offset) const
{
	if (!fTypingHidden)
		return offset;
	int32 clusters = 0;
	for (int32 at = 0; at < offset && at < TextLength(); at = fBuffer.NextBoundary(at))
		clusters++;
	return clusters * kBulletBytes;
}

// The way back from ShownOffset(): shown byte 6 of hidden "añb" is two bullets, so offset 3. The
// caller must have taken the uncommitted input out first.
int32
BTextView::TextOffset(int32 shown) const
{
	if (!fTypingHidden)
		return fBuffer.BoundaryAtOrBefore(shown);
	int32 at = 0;
	for (int32 cluster = 0; cluster < shown / kBulletBytes && at < TextLength(); cluster++)
		at = fBuffer.NextBoundary(at);
	return at;
}

int32
BTextView::ShownInlineLength() const
{
	if (!fTypingHidden)
		return int32(fInline.size());
	int32 characters = 0;
	// Counts characters, not grapheme clusters, so an accent sent as a character of its own gets
	// its own bullet. The loop needs CharacterLength() to return at least 1.
	for (size_t at = 0; at < fInline.size(); characters++)
		at += size_t(TextBuffer::CharacterLength(fInline.data() + at, int32(fInline.size() - at)));
	return characters * kBulletBytes;
}

// Where the line starts in the view: scrolled by 30 in bounds starting at 0 it is 2 - 30 = -28,
// left of the visible part.
float
BTextView::LineX() const
{
	return Bounds().left + kInset - fScrollX;
}

float
BTextView::TextX(int32 offset) const
{
	return LineX() + DisplayLayout()->CaretX(DisplayOffset(offset));
}

float
BTextView::Baseline() const
{
	font_height height;
	GetFontHeight(&height);
	return CenteredBaseline(Bounds(), height);
}

// Undoes the display mapping. With the caret at 3 and 2 bytes uncommitted, shown 4 and 5 mean 3,
// and shown 7 means 5.
int32
BTextView::OffsetAt(BPoint point) const
{
	int32 shown = DisplayLayout()->OffsetAt(point.x - LineX());
	int32 caret = fBuffer.Caret();
	int32 shownCaret = ShownOffset(caret);
	int32 inlineLength = ShownInlineLength();
	// A click on uncommitted input means the caret it stands at.
	if (shown > shownCaret && shown <= shownCaret + inlineLength)
		return caret;
	return TextOffset(shown > shownCaret ? shown - inlineLength : shown);
}

// The top of the line at offset, not its baseline; height receives the line's height. Draw() and
// CaretRect() both take their vertical extent from here.
BPoint
BTextView::PointAt(int32 offset, float* height) const
{
	font_height fh;
	GetFontHeight(&fh);
	if (height != nullptr)
		*height = LineHeight(fh);
	offset = fBuffer.BoundaryAtOrBefore(offset);
	return BPoint(TextX(offset), Baseline() - std::ceil(fh.ascent));
}

// Scrolls only when the caret would leave the view. In bounds of width 100, 97 pixels are visible:
// a caret at 150 scrolls to 54 and stands on the last visible pixel. If it then goes back to 40,
// the view scrolls to 7, which leaves about a third of the room to its left.
void
BTextView::ScrollToCaret()
{
	float visible = Bounds().Width() + 1 - 2 * kInset;
	if (visible <= 0)
		return;
	std::shared_ptr<const TextLayout> layout = DisplayLayout();
	float caret = layout->CaretX(ShownOffset(fBuffer.Caret()) + ShownInlineLength());
	float total = layout->Width();
	float old = fScrollX;
	if (caret - fScrollX > visible - 1)
		fScrollX = std::ceil(caret - visible + 1);
	if (caret < fScrollX)
		fScrollX = std::floor(std::max(0.0f, caret - visible / 3));
	// Never leave blank room on the right while text is scrolled out left.
	fScrollX = std::max(0.0f, std::min(fScrollX, std::ceil(total - visible + 1)));
	if (fScrollX != old)
		Invalidate();
}

// The common end of edits, selection changes and changes of state. Scrolling comes first, as the
// caret's x for the input method depends on it. Modified() comes last, so code it calls finds the
// view up to date.
void
BTextView::Changed(Change change)
{
	// A field without the focus shows its start.
	if (IsFocus()) {
		ScrollToCaret();
		// An input method places its candidate window at the caret.
		if (Window() != nullptr) {
			float x = TextX(fBuffer.Caret());
			Window()->SetTextInputRect(this, BRect(x, 0, x + 1, Bounds().bottom));
		}
	} else if (fScrollX != 0) {
		fScrollX = 0;
	}
	RestartBlink();
	Invalidate();
	if (change == Change::kEdit)
		Modified();
}

// Shows the caret at once, so it does not vanish in the middle of typing.
void
BTextView::RestartBlink()
{
	fCaretOn = IsFocus();
	KeepBlinking();
}

// Starts the idle count over and, if blinking had stopped, asks for pulses again.
void
BTextView::KeepBlinking()
{
	fBlinks = 0;
	if (fBlinkStopped) {
		fBlinkStopped = false;
		UpdatePulse();
	}
}

// Counts a pulse each time it gets as far as the last line, so call it once per pulse. At a rate
// of 500000 and a timeout of 10000000 the 21st call is the first to return true; a timeout of zero
// or less never ends the blinking.
bool
BTextView::BlinkingEnds()
{
	CaretBlinking blinking = DisplayServer::Default()->Blinking();
	if (!blinking.blinks)
		return true;
	if (blinking.timeout <= 0)
		return false;
	bigtime_t rate = Window() != nullptr ? Window()->PulseRate() : kDefaultPulseRate;
	return bigtime_t(++fBlinks) * rate > blinking.timeout;
}

void
BTextView::UpdatePulse()
{
	// Blinking costs a pulse only while the field has the focus in an
	// active window, and only until the desktop says it may stop.
	bool wanted = IsFocus() && fActive && fEditable && !fBlinkStopped;
	uint32 flags = Flags();
	if (wanted != ((flags & B_PULSE_NEEDED) != 0))
		SetFlags(wanted ? flags | B_PULSE_NEEDED : flags & ~uint32(B_PULSE_NEEDED));
}

void
BTextView::AttachedToWindow()
{
	SetLowColor(ViewColor());
	UpdatePulse();
}

// ShownOffset() is enough here because Draw() calls this only while there is no uncommitted input
// to skip.
void
BTextView::DrawSelection(const TextLayout& layout, float top, float bottom)
{
	// Only the field being typed into shows its selection, dimmed while
	// its window is inactive; the others keep theirs unseen.
	if (!IsFocus())
		return;
	rgb_color highlight = ui_color(B_CONTROL_HIGHLIGHT_COLOR);
	SetHighColor(tint_color(highlight, fActive ? B_LIGHTEN_1_TINT : B_LIGHTEN_2_TINT));
	// Mixed directions can split one logical selection into several pieces.
	float x = LineX();
	// A span stops before its right end, but a BRect includes its right edge: 10 to 20 fills
	// pixels 10 to 19.
	for (const auto& [left, right] :
	    layout.Spans(ShownOffset(fBuffer.SelectionStart()), ShownOffset(fBuffer.SelectionEnd())))
		FillRect(BRect(x + left, top, x + right - 1, bottom));
}

// Paints from back to front: the selection, the text over it, the underline of uncommitted input,
// then the caret. DrawSelection() leaves the highlight as the high colour, so the text colour has
// to be set after it.
void
BTextView::Draw(BRect updateRect)
{
	float lineHeight = 0;
	BPoint lineTop = PointAt(0, &lineHeight);
	float top = lineTop.y;
	float bottom = top + lineHeight - 1;
	std::shared_ptr<const TextLayout> layout = DisplayLayout();
	if (fSelectable && fBuffer.HasSelection() && fInline.empty())
		DrawSelection(*layout, top, bottom);

	rgb_color text = ui_color(B_DOCUMENT_TEXT_COLOR);
	SetHighColor(fEditable ? text : tint_color(text, B_LIGHTEN_1_TINT));
	SetLowColor(ViewColor());
	SetDrawingMode(B_OP_OVER);
	float baseline = Baseline();
	float x = LineX();
	DrawString(layout->Text().c_str(), int32(layout->Text().size()), BPoint(x, baseline));
	int32 caret = ShownOffset(fBuffer.Caret());
	if (!fInline.empty()) {
		for (const auto& [left, right] : layout->Spans(caret, caret + ShownInlineLength()))
			StrokeLine(BPoint(x + left, baseline + 1), BPoint(x + right - 1, baseline + 1));
	}
	SetDrawingMode(B_OP_COPY);

	// A selection hides the caret. With uncommitted input the caret stands after it, at the place
	// CaretRect() computes, or blinking would redraw the wrong spot.
	if (fCaretOn && IsFocus() && fActive && fEditable && !fBuffer.HasSelection()) {
		float caretX = x + layout->CaretX(caret + ShownInlineLength());
		SetHighColor(text);
		StrokeLine(BPoint(caretX, top), BPoint(caretX, bottom));
	}
}

// Takes the count from the mouse message if it has one. Otherwise a click within half a second and
// 4 pixels each way of the last adds one, and any other starts again at 1.
int32
BTextView::CountClicks(BPoint where)
{
	BLooper* looper = Looper();
	BMessage* current = looper != nullptr ? looper->CurrentMessage() : nullptr;
	int32 clicks = current != nullptr ? current->GetInt32("clicks", 0) : 0;
	bigtime_t now = system_time();
	if (clicks <= 0) {
		bool near = std::fabs(where.x - fLastClickPoint.x) <= kDoubleClickSlop
		    && std::fabs(where.y - fLastClickPoint.y) <= kDoubleClickSlop;
		clicks = (now - fLastClickTime < kDoubleClickTime && near) ? fClickCount + 1 : 1;
	}
	fLastClickTime = now;
	fLastClickPoint = where;
	fClickCount = clicks;
	return clicks;
}

void
BTextView::MouseDown(BPoint where)
{
	if (!IsFocus())
		MakeFocus(true);
	KeepBlinking();
	// Handled before CountClicks(), so a middle click does not become part of a double click.
	if (IsMiddleClick()) {
		PastePrimarySelection(where);
		return;
	}
	int32 clicks = CountClicks(where);
	if (!fSelectable)
		return;
	int32 offset = OffsetAt(where);
	fTracking = true;
	fWordTracking = clicks == 2;
	// Keeps pointer moves coming when a drag leaves the view.
	SetMouseEventMask(B_POINTER_EVENTS, B_NO_POINTER_HISTORY);
	// Tracking ends here, or the next move of the mouse would shrink the selection to the anchor
	// again.
	if (clicks >= 3) {
		fTracking = false;
		SelectAll();
		return;
	}
	// Selecting a single word would show where the words of the hidden text begin and end.
	if (clicks == 2 && fTypingHidden) {
		fTracking = false;
		SelectAll();
		return;
	}
	if (clicks == 2) {
		// The whole word becomes the anchor, so a drag in either direction keeps it selected.
		fBuffer.WordAt(offset, &fTrackAnchorStart, &fTrackAnchorEnd);
		Select(fTrackAnchorStart, fTrackAnchorEnd);
		return;
	}
	if ((CurrentModifiers() & B_SHIFT_KEY) != 0) {
		// The anchor is the end of the selection away from the caret: with 3 to 8 selected and the
		// caret at 8, a Shift click at 12 selects 3 to 12.
		int32 anchor = fBuffer.Caret() == fBuffer.SelectionStart() ? fBuffer.SelectionEnd()
		                                                           : fBuffer.SelectionStart();
		fTrackAnchorStart = fTrackAnchorEnd = anchor;
	} else {
		fTrackAnchorStart = fTrackAnchorEnd = offset;
	}
	fBuffer.Select(fTrackAnchorStart, offset);
	Changed(Change::kDisplay);
}

void
BTextView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (!fTracking)
		return;
	int32 offset = OffsetAt(where);
	int32 start = offset, end = offset;
	if (fWordTracking)
		fBuffer.WordAt(offset, &start, &end);
	// With the word 4 to 8 as anchor, dragging onto a word from 10 to 14 selects 4 to 14, and
	// dragging back onto one from 0 to 3 selects 8 back to 0. In a plain drag both anchor ends are
	// equal.
	if (start < fTrackAnchorStart)
		fBuffer.Select(fTrackAnchorEnd, start);
	else
		fBuffer.Select(fTrackAnchorStart, std::max(end, fTrackAnchorEnd));
	Changed(Change::kDisplay);
}

void
BTextView::MouseUp(BPoint where)
{
	bool selecting = fTracking;
	fTracking = false;
	fWordTracking = false;
	// What the mouse selected becomes the primary selection, as everywhere
	// on the X desktop, so a middle click elsewhere pastes it.
	if (selecting)
		ClaimPrimarySelection();
}

// Hidden text is not offered, and without a selection the desktop's primary selection stays as it
// was.
void
BTextView::ClaimPrimarySelection()
{
	if (fSelectable && !fTypingHidden && fBuffer.HasSelection())
		DisplayServer::Default()->SetPrimarySelectionText(fBuffer.SelectedText());
}

// SelectAll() alone leaves the primary selection be, so a program calling it does not replace what
// the user selected elsewhere.
void
BTextView::SelectAllByUser()
{
	SelectAll();
	ClaimPrimarySelection();
}

bool
BTextView::IsMiddleClick() const
{
	BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	int32 buttons = 0;
	if (message == nullptr || message->FindInt32("buttons", &buttons) != B_OK)
		return false;
	return (buttons & B_TERTIARY_MOUSE_BUTTON) != 0 && (buttons & B_PRIMARY_MOUSE_BUTTON) == 0;
}

// The text is fetched before the caret moves, so a failed or empty fetch changes nothing.
// Collapsing the selection at the click makes ReplaceSelection() insert there and not overwrite
// what was selected.
void
BTextView::PastePrimarySelection(BPoint where)
{
	if (!fEditable)
		return;
	std::string text;
	if (DisplayServer::Default()->GetPrimarySelectionText(&text) != B_OK)
		return;
	text = OneLine(text);
	if (text.empty())
		return;
	int32 offset = OffsetAt(where);
	fBuffer.Select(offset, offset);
	if (fBuffer.ReplaceSelection(text.data(), int32(text.size())))
		Changed(Change::kEdit);
}

// Looks at the message being handled: a focus change made during a Tab key press came from
// keyboard navigation.
bool
BTextView::ArrivedByTab() const
{
	BLooper* looper = Looper();
	BMessage* current = looper != nullptr ? looper->CurrentMessage() : nullptr;
	if (current == nullptr || current->what != B_KEY_DOWN)
		return false;
	const char* bytes = current->GetString("bytes", "");
	return bytes[0] == B_TAB;
}

// Modifiers come from the message being handled; outside of one they read as none.
uint32
BTextView::CurrentModifiers() const
{
	BLooper* looper = Looper();
	BMessage* current = looper != nullptr ? looper->CurrentMessage() : nullptr;
	return current != nullptr ? uint32(current->GetInt32("modifiers", 0)) : 0;
}

// Returns false for a key that moves nothing, and KeyDown() then tries its other uses.
bool
BTextView::HandleMoveKey(char key, uint32 modifiers)
{
	bool word = (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY)) != 0;
	TextBuffer::Move move;
	switch (key) {
	case B_LEFT_ARROW:
		// Hidden text has no words to show: a word move goes to the end.
		move = !word        ? TextBuffer::Move::kLeft
		    : fTypingHidden ? TextBuffer::Move::kHome
		                    : TextBuffer::Move::kWordLeft;
		break;
	case B_RIGHT_ARROW:
		move = !word        ? TextBuffer::Move::kRight
		    : fTypingHidden ? TextBuffer::Move::kEnd
		                    : TextBuffer::Move::kWordRight;
		break;
	case B_HOME:
		move = TextBuffer::Move::kHome;
		break;
	case B_END:
		move = TextBuffer::Move::kEnd;
		break;
	default:
		return false;
	}
	bool extend = fSelectable && (modifiers & B_SHIFT_KEY) != 0;
	// Plain arrows follow the screen and go through the layout; word moves, Home and End are left
	// to the buffer.
	if (!word && (key == B_LEFT_ARROW || key == B_RIGHT_ARROW)) {
		MoveVisually(key == B_LEFT_ARROW ? TextLayout::Side::kLeft : TextLayout::Side::kRight,
		    extend ? TextBuffer::Extend::kYes : TextBuffer::Extend::kNo);
	} else {
		fBuffer.MoveCaret(move, extend ? TextBuffer::Extend::kYes : TextBuffer::Extend::kNo);
	}
	Changed(Change::kDisplay);
	// Selecting by keys is selecting too, as on the rest of the desktop.
	if (extend)
		ClaimPrimarySelection();
	return true;
}

void
BTextView::MoveVisually(TextLayout::Side side, TextBuffer::Extend extend)
{
	std::shared_ptr<const TextLayout> layout = DisplayLayout();
	int32 caret = fBuffer.Caret();
	if (extend == TextBuffer::Extend::kNo && fBuffer.HasSelection()) {
		// The selection collapses to its end on the side the arrow points to.
		int32 start = fBuffer.SelectionStart();
		int32 end = fBuffer.SelectionEnd();
		// In right-to-left text the start lies on the right, so with 2 to 5 selected Left
		// collapses to 5, where left-to-right text would give 2.
		bool startIsLeft = layout->CaretX(ShownOffset(start)) <= layout->CaretX(ShownOffset(end));
		int32 target = (side == TextLayout::Side::kLeft) == startIsLeft ? start : end;
		fBuffer.Select(target, target);
		return;
	}
	int32 next = TextOffset(layout->VisualNeighbour(ShownOffset(caret), side));
	// The end away from the caret stays put while Shift extends the selection, as with a Shift
	// click.
	int32 anchor
	    = fBuffer.SelectionStart() == caret ? fBuffer.SelectionEnd() : fBuffer.SelectionStart();
	fBuffer.Select(extend == TextBuffer::Extend::kYes ? anchor : next, next);
}

bool
BTextView::HandleCommandKey(char key)
{
	// Ignores case, so Shift and Caps Lock make no difference. The cast matters because tolower()
	// is undefined for a negative char. A known key returns true even if its command did nothing,
	// so it goes no further.
	switch (std::tolower(uint8(key))) {
	case 'x':
		Cut(be_clipboard);
		return true;
	case 'c':
		Copy(be_clipboard);
		return true;
	case 'v':
		Paste(be_clipboard);
		return true;
	case 'a':
		SelectAllByUser();
		return true;
	default:
		return false;
	}
}

void
BTextView::TypeText(const char* bytes, int32 numBytes)
{
	if (!fEditable)
		return;
	if (fBuffer.ReplaceSelection(bytes, numBytes))
		Changed(Change::kEdit);
}

// The order of the tests matters. Moves come before the Command test, as Command with an arrow is
// a word move, and before the control codes, as the arrows are among them. Backspace is one as
// well and would otherwise go to the parent class. What is left, including characters of several
// bytes, is typed.
void
BTextView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes <= 0)
		return;
	KeepBlinking();
	uint32 modifiers = CurrentModifiers();
	char key = bytes[0];
	if (numBytes == 1 && HandleMoveKey(key, modifiers))
		return;
	if ((modifiers & B_COMMAND_KEY) != 0) {
		if (numBytes == 1 && HandleCommandKey(key))
			return;
		BView::KeyDown(bytes, numBytes);
		return;
	}
	if (numBytes == 1 && IsMenuAccessKey(key, modifiers)) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	if (numBytes == 1 && key == B_BACKSPACE) {
		if (fEditable && fBuffer.DeleteBackward())
			Changed(Change::kEdit);
		return;
	}
	// Delete is 0x7F, above the control codes tested below, so without this it would be typed as
	// text.
	if (numBytes == 1 && key == B_DELETE) {
		if (fEditable && fBuffer.DeleteForward())
			Changed(Change::kEdit);
		return;
	}
	// Enter, Tab, Escape, the vertical arrows and other control keys belong
	// to whoever holds this field.
	if (numBytes == 1 && uint8(key) < 0x20) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	TypeText(bytes, numBytes);
}

// Each change event carries the whole uncommitted text and replaces the last one. A confirmed text
// is typed into the buffer like keys; starting or stopping drops what was not confirmed.
void
BTextView::HandleInputMethod(BMessage* message)
{
	int32 opcode = message->GetInt32("be:opcode", -1);
	if (opcode == kInputMethodStarted || opcode == kInputMethodStopped) {
		fInline.clear();
		Changed(Change::kDisplay);
		return;
	}
	if (opcode != kInputMethodChanged || !fEditable)
		return;
	std::string text = message->GetString("be:string", "");
	if (message->GetBool("be:confirmed", false)) {
		// Cleared before typing, so the layout does not show the input twice. The Changed() after
		// it is needed when TypeText() alters nothing, as the old input must still vanish from the
		// screen.
		fInline.clear();
		TypeText(text.data(), int32(text.size()));
		Changed(Change::kDisplay);
		return;
	}
	fInline = OneLine(text);
	Changed(Change::kDisplay);
}

void
BTextView::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case B_CUT:
		Cut(be_clipboard);
		break;
	case B_COPY:
		Copy(be_clipboard);
		break;
	case B_PASTE:
		Paste(be_clipboard);
		break;
	case B_SELECT_ALL:
		SelectAllByUser();
		break;
	case B_INPUT_METHOD_EVENT:
		HandleInputMethod(message);
		break;
	default:
		BView::MessageReceived(message);
		break;
	}
}

void
BTextView::MakeFocus(bool focus)
{
	// Read before the base call, which changes IsFocus(); a view that already has the focus keeps
	// its selection.
	bool gained = focus && !IsFocus();
	BView::MakeFocus(focus);
	// Tabbing into a field selects its text; a click or a program giving
	// the focus back keeps the selection the user made.
	if (gained && fSelectable && ArrivedByTab())
		fBuffer.Select(0, fBuffer.Length());
	// Input not confirmed by the time the focus leaves is dropped, not typed.
	if (!focus)
		fInline.clear();
	UpdatePulse();
	Changed(Change::kDisplay);
}

// Flips the caret on each pulse until BlinkingEnds() says to stop. KeepBlinking() starts it again
// at the next key or click.
void
BTextView::Pulse()
{
	if (!IsFocus())
		return;
	if (BlinkingEnds()) {
		// A caret that stops stays shown; an idle window then wakes no more.
		fBlinkStopped = true;
		UpdatePulse();
		if (fCaretOn)
			return;
		fCaretOn = true;
		Invalidate(CaretRect());
		return;
	}
	fCaretOn = !fCaretOn;
	// Only the caret changes: redrawing and presenting the whole field on
	// every blink would cost an idle window CPU twice a second.
	Invalidate(CaretRect());
}

// The part of the view a blink redraws, so it must contain the line Draw() strokes: a caret at
// 20.4 gives 19 to 21.
BRect
BTextView::CaretRect() const
{
	float lineHeight = 0;
	BPoint lineTop = PointAt(0, &lineHeight);
	float x = LineX() + DisplayLayout()->CaretX(ShownOffset(fBuffer.Caret()) + ShownInlineLength());
	// A pixel either side covers the rounding of a scaled window.
	return BRect(std::floor(x) - 1, lineTop.y, std::floor(x) + 1, lineTop.y + lineHeight - 1);
}

void
BTextView::WindowActivated(bool active)
{
	// Set first, since UpdatePulse() reads it, and so does Draw() for the caret and the shade of
	// the selection.
	fActive = active;
	UpdatePulse();
	Changed(Change::kDisplay);
}

// A new width changes how much text fits, so the scroll position is worked out again.
void
BTextView::FrameResized(float width, float height)
{
	Changed(Change::kDisplay);
}
