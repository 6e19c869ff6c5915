// An editable line of UTF-8 text: caret, selection by mouse and keys,
// cut/copy/paste through a clipboard, a byte limit, horizontal scrolling so
// the caret stays visible, and input-method text shown at the caret. The
// text itself lives in a TextBuffer; this class maps pixels, keys and
// messages to it. It draws no frame: its owner (a text control) does.
// With typing hidden (a password field) it draws a bullet per character.
#pragma once

#include <memory>
#include <string>

#include <interface/Font.h>
#include <interface/TextBuffer.h>
#include <interface/TextLayout.h>
#include <interface/View.h>

class BClipboard;

class BTextView : public BView {
public:
	// The text rectangle is kept for callers that pass one; the line is
	// always centred vertically in the bounds.
	BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
	    uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BTextView() override;

	// Programmatic changes: SetText replaces everything (and is never cut
	// by the byte limit) without reporting a modification; Insert and
	// Delete report one through Modified().
	void SetText(const char* text);
	void SetText(const char* text, int32 length);
	const char* Text() const { return fBuffer.Text().c_str(); }
	int32 TextLength() const { return fBuffer.Length(); }
	// At the selection's start; the caret follows the inserted text.
	void Insert(const char* text);
	void Insert(const char* text, int32 length);
	void Insert(int32 offset, const char* text, int32 length);
	// The selection, or a range.
	void Delete();
	void Delete(int32 start, int32 end);

	virtual void Select(int32 start, int32 end);
	void SelectAll();
	void GetSelection(int32* start, int32* end) const;

	// What the user may type or paste, in bytes; a negative value lifts it.
	void SetMaxBytes(int32 maxBytes) { fBuffer.SetMaxBytes(maxBytes); }
	int32 MaxBytes() const { return fBuffer.MaxBytes(); }
	void MakeEditable(bool editable = true);
	bool IsEditable() const { return fEditable; }
	// A field that is not selectable shows no selection and copies nothing.
	void MakeSelectable(bool selectable = true);
	bool IsSelectable() const { return fSelectable; }

	// Hidden typing, as password fields have: every character, and the
	// input method's uncommitted text, shows as a bullet; nothing is copied,
	// cut or offered as the primary selection; words are not told apart;
	// and the text is wiped from memory when replaced or when the view goes.
	void HideTyping(bool hidden);
	bool IsTypingHidden() const { return fTypingHidden; }

	void SetTextRect(BRect rect) { fTextRect = rect; }
	BRect TextRect() const { return fTextRect; }

	virtual void Cut(BClipboard* clipboard);
	virtual void Copy(BClipboard* clipboard);
	virtual void Paste(BClipboard* clipboard);
	bool AcceptsPaste(BClipboard* clipboard);

	// Pixels and offsets in view coordinates: the offset nearest to x (the
	// end for a point past the text), and the caret's x for an offset.
	int32 OffsetAt(BPoint point) const;
	BPoint PointAt(int32 offset, float* height = nullptr) const;
	float ScrollOffset() const { return fScrollX; }
	bool IsCaretVisible() const { return fCaretOn; }
	// The uncommitted input-method text shown at the caret, or "".
	const std::string& InlineInput() const { return fInline; }

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;
	void MessageReceived(BMessage* message) override;
	void Pulse() override;
	void WindowActivated(bool active) override;
	void FrameResized(float width, float height) override;

protected:
	// Called after every change except SetText, so an owner can report it.
	virtual void Modified() { }

private:
	uint32 CurrentModifiers() const;
	bool ArrivedByTab() const;
	int32 CountClicks(BPoint where);
	bool IsMiddleClick() const;
	void PastePrimarySelection(BPoint where);
	// What the user selected, by mouse or keys, becomes the X desktop's
	// primary selection.
	void ClaimPrimarySelection();
	void SelectAllByUser();
	bool HandleMoveKey(char key, uint32 modifiers);
	bool HandleCommandKey(char key);
	void TypeText(const char* bytes, int32 numBytes);
	void HandleInputMethod(BMessage* message);
	// Only an edit (typing, pasting, deleting) calls Modified(); a new
	// caret, selection or text set by the program only redraws.
	enum class Change { kDisplay, kEdit };
	void Changed(Change change);
	void ScrollToCaret();
	void RestartBlink();
	// Input of any kind counts the time without input afresh.
	void KeepBlinking();
	void UpdatePulse();
	// True once the desktop wants the caret to stop blinking: at once,
	// or after its time without input, counted in blinks.
	bool BlinkingEnds();
	// The shown line (the text with any input-method text at the caret),
	// an offset of the text in it, and where the line starts.
	std::shared_ptr<const TextLayout> DisplayLayout() const;
	int32 DisplayOffset(int32 offset) const;
	// Offsets of the text in the shown line without input-method text,
	// and back (hidden typing shows other bytes than the text's).
	int32 ShownOffset(int32 offset) const;
	int32 TextOffset(int32 shown) const;
	int32 ShownInlineLength() const;
	void WipeText();
	float LineX() const;
	float TextX(int32 offset) const;
	// Left and Right move on the screen, whatever the text's direction.
	void MoveVisually(TextLayout::Side side, TextBuffer::Extend extend);
	// Where the caret stands, a pixel wider on either side.
	BRect CaretRect() const;
	float Baseline() const;
	void DrawSelection(const TextLayout& layout, float top, float bottom);

	TextBuffer fBuffer;
	BRect fTextRect;
	float fScrollX = 0;
	bool fEditable = true;
	bool fSelectable = true;
	bool fTypingHidden = false;
	bool fCaretOn = false;
	// Blinks since the last input, and whether they stopped for want of it.
	int32 fBlinks = 0;
	bool fBlinkStopped = false;
	bool fActive = true;
	bool fTracking = false;
	bool fWordTracking = false;
	int32 fTrackAnchorStart = 0;
	int32 fTrackAnchorEnd = 0;
	bigtime_t fLastClickTime = 0;
	BPoint fLastClickPoint;
	int32 fClickCount = 0;
	std::string fInline;
	// The shown line as last shaped, and the font it was shaped in.
	mutable std::shared_ptr<const TextLayout> fLayout;
	mutable BFont fLayoutFont;
};
