// A rectangle of a window that draws itself and answers the mouse and the
// keyboard. A view keeps its place in the tree, its geometry and its drawing
// state; the window decides when it draws (Invalidate only records) and
// routes events to it. All pixel work goes to a Painter the window hands to
// Draw; outside Draw the drawing calls do nothing unless a picture is being
// recorded.
#pragma once

#include <memory>
#include <vector>

#include <app/Handler.h>
#include <interface/Font.h>
#include <support/GraphicsDefs.h>
#include <support/Rect.h>

class BBitmap;
class BMessage;
class BPicture;
class BShape;
class BWindow;
class Painter;
class PictureRecorder;
struct picture_line;

// Resizing modes: each edge of a view follows the parent's left (top) edge,
// its right (bottom) edge or its centre. One nibble per edge, in the order
// left, top, right, bottom.
enum : uint32 {
	kFollowEdgeNear = 1,
	kFollowEdgeFar = 2,
	kFollowEdgeCenter = 3,
};

constexpr uint32
ViewResizingRule(uint32 left, uint32 top, uint32 right, uint32 bottom)
{
	return (left << 12) | (top << 8) | (right << 4) | bottom;
}

enum : uint32 {
	B_FOLLOW_NONE = 0,
	B_FOLLOW_LEFT = ViewResizingRule(kFollowEdgeNear, 0, kFollowEdgeNear, 0),
	B_FOLLOW_RIGHT = ViewResizingRule(kFollowEdgeFar, 0, kFollowEdgeFar, 0),
	B_FOLLOW_LEFT_RIGHT = ViewResizingRule(kFollowEdgeNear, 0, kFollowEdgeFar, 0),
	B_FOLLOW_H_CENTER = ViewResizingRule(kFollowEdgeCenter, 0, kFollowEdgeCenter, 0),
	B_FOLLOW_TOP = ViewResizingRule(0, kFollowEdgeNear, 0, kFollowEdgeNear),
	B_FOLLOW_BOTTOM = ViewResizingRule(0, kFollowEdgeFar, 0, kFollowEdgeFar),
	B_FOLLOW_TOP_BOTTOM = ViewResizingRule(0, kFollowEdgeNear, 0, kFollowEdgeFar),
	B_FOLLOW_V_CENTER = ViewResizingRule(0, kFollowEdgeCenter, 0, kFollowEdgeCenter),
	B_FOLLOW_ALL_SIDES = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM,
	B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
};

// View flags.
enum : uint32 {
	B_FULL_UPDATE_ON_RESIZE = 0x80000000,
	B_WILL_DRAW = 0x20000000,
	B_PULSE_NEEDED = 0x10000000,
	B_NAVIGABLE_JUMP = 0x08000000,
	B_FRAME_EVENTS = 0x04000000,
	B_NAVIGABLE = 0x02000000,
	B_SUBPIXEL_PRECISE = 0x01000000,
	B_DRAW_ON_CHILDREN = 0x00800000,
	B_INPUT_METHOD_AWARE = 0x00400000,
};

// The transit code of MouseMoved.
enum : uint32 {
	B_ENTERED_VIEW = 0,
	B_INSIDE_VIEW = 1,
	B_EXITED_VIEW = 2,
	B_OUTSIDE_VIEW = 3,
};

// Mouse buttons, as bits of the "buttons" field and of GetMouse.
enum : uint32 {
	B_PRIMARY_MOUSE_BUTTON = 0x01,
	B_SECONDARY_MOUSE_BUTTON = 0x02,
	B_TERTIARY_MOUSE_BUTTON = 0x04,
};

// Event masks: B_POINTER_EVENTS keeps a view getting the mouse while it
// tracks, wherever the pointer goes, until every button is up.
enum : uint32 {
	B_POINTER_EVENTS = 0x00000001,
	B_KEYBOARD_EVENTS = 0x00000002,
};

enum : uint32 {
	B_LOCK_WINDOW_FOCUS = 0x00000001,
	B_SUSPEND_VIEW_FOCUS = 0x00000002,
	B_NO_POINTER_HISTORY = 0x00000004,
};

class BView : public BHandler {
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	// Deletes the children that are still attached.
	~BView() override;

	BView(const BView&) = delete;
	BView& operator=(const BView&) = delete;

	// The tree. A child added to a view in a window is attached at once
	// (AttachedToWindow, then AllAttached); removing detaches it.
	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	bool RemoveSelf();
	BView* Parent() const { return fParent; }
	// Null while the view is not in a window.
	BWindow* Window() const { return fWindow; }
	int32 CountChildren() const { return int32(fChildren.size()); }
	BView* ChildAt(int32 index) const;
	BView* NextSibling() const;
	BView* PreviousSibling() const;
	// This view or the first descendant (depth first) with the name.
	BView* FindView(const char* name) const;

	// Hooks.
	virtual void AttachedToWindow() { }
	virtual void AllAttached() { }
	virtual void DetachedFromWindow() { }
	virtual void AllDetached() { }
	virtual void Draw(BRect updateRect) { }
	// Called after the children drew, for views with B_DRAW_ON_CHILDREN.
	virtual void DrawAfterChildren(BRect updateRect) { }
	virtual void MouseDown(BPoint where) { }
	virtual void MouseUp(BPoint where) { }
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) { }
	// The default hands the key to the parent view.
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void KeyUp(const char* bytes, int32 numBytes);
	virtual void FrameMoved(BPoint newPosition) { }
	virtual void FrameResized(float newWidth, float newHeight) { }
	virtual void Pulse() { }
	virtual void WindowActivated(bool active) { }
	// The default is the current size.
	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();
	// For the view a window names as its key menu bar: command keys are
	// offered here before the window's shortcut table; true when taken.
	virtual bool ShortcutKey(uint32 key, uint32 modifiers) { return false; }
	// Unknown messages travel to the next handler (the parent, then the window).
	void MessageReceived(BMessage* message) override;

	// Focus: at most one view per window; the window calls MakeFocus(false)
	// on the view that loses it.
	virtual void MakeFocus(bool focus = true);
	bool IsFocus() const;

	// Hiding nests: n Hide calls need n Show calls. A view is hidden on
	// screen when it or any parent is hidden.
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;
	bool IsHidden(const BView* lookingFrom) const;

	// Geometry: the frame in the parent's coordinates; the bounds in the
	// view's own, starting at the scroll position.
	BRect Frame() const;
	BRect Bounds() const;
	void MoveTo(BPoint where);
	void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dx, float dy);
	void ScrollTo(BPoint where);
	void ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }
	void ScrollBy(float dx, float dy);
	uint32 ResizingMode() const { return fResizingMode; }
	void SetResizingMode(uint32 mode) { fResizingMode = mode; }
	uint32 Flags() const { return fFlags; }
	void SetFlags(uint32 flags);

	// Coordinates.
	BPoint ConvertToParent(BPoint point) const;
	void ConvertToParent(BPoint* point) const { *point = ConvertToParent(*point); }
	BRect ConvertToParent(BRect rect) const;
	void ConvertToParent(BRect* rect) const { *rect = ConvertToParent(*rect); }
	BPoint ConvertFromParent(BPoint point) const;
	void ConvertFromParent(BPoint* point) const { *point = ConvertFromParent(*point); }
	BRect ConvertFromParent(BRect rect) const;
	void ConvertFromParent(BRect* rect) const { *rect = ConvertFromParent(*rect); }
	BPoint ConvertToScreen(BPoint point) const;
	void ConvertToScreen(BPoint* point) const { *point = ConvertToScreen(*point); }
	BRect ConvertToScreen(BRect rect) const;
	void ConvertToScreen(BRect* rect) const { *rect = ConvertToScreen(*rect); }
	BPoint ConvertFromScreen(BPoint point) const;
	void ConvertFromScreen(BPoint* point) const { *point = ConvertFromScreen(*point); }
	BRect ConvertFromScreen(BRect rect) const;
	void ConvertFromScreen(BRect* rect) const { *rect = ConvertFromScreen(*rect); }

	// Records a rectangle (view coordinates) to draw again; the window
	// draws once its queue is empty. Harmless outside a window.
	void Invalidate(BRect rect);
	void Invalidate();

	// Drawing state.
	void SetViewColor(rgb_color color);
	void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255)
	{
		SetViewColor(make_color(r, g, b, a));
	}
	rgb_color ViewColor() const { return fViewColor; }
	void SetHighColor(rgb_color color);
	void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255)
	{
		SetHighColor(make_color(r, g, b, a));
	}
	rgb_color HighColor() const { return fHighColor; }
	void SetLowColor(rgb_color color);
	void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255)
	{
		SetLowColor(make_color(r, g, b, a));
	}
	rgb_color LowColor() const { return fLowColor; }
	void SetDrawingMode(drawing_mode mode);
	drawing_mode DrawingMode() const { return fDrawingMode; }
	void MovePenTo(BPoint where);
	void MovePenTo(float x, float y) { MovePenTo(BPoint(x, y)); }
	void MovePenBy(float dx, float dy);
	BPoint PenLocation() const { return fPenLocation; }
	void SetPenSize(float size);
	float PenSize() const { return fPenSize; }
	// The mask is accepted for compatibility; the whole font is taken.
	void SetFont(const BFont* font, uint32 mask = 0xffffffff);
	void GetFont(BFont* font) const { *font = fFont; }
	void SetFontSize(float size);
	void GetFontHeight(font_height* height) const { fFont.GetHeight(height); }
	float StringWidth(const char* string) const { return fFont.StringWidth(string); }
	float StringWidth(const char* string, int32 length) const
	{
		return fFont.StringWidth(string, length);
	}

	// Drawing, in view coordinates. The one-point StrokeLine starts at the
	// pen; every StrokeLine leaves the pen at its end point.
	void StrokeLine(BPoint to, const pattern& p = B_SOLID_HIGH);
	void StrokeLine(BPoint from, BPoint to, const pattern& p = B_SOLID_HIGH);
	// Lines with their own colours, drawn together at EndLineArray.
	void BeginLineArray(int32 count);
	void AddLine(BPoint from, BPoint to, rgb_color color);
	void EndLineArray();
	void StrokeRect(BRect rect, const pattern& p = B_SOLID_HIGH);
	void FillRect(BRect rect, const pattern& p = B_SOLID_HIGH);
	void InvertRect(BRect rect);
	void StrokeEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
	void FillEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
	void StrokePolygon(
	    const BPoint* points, int32 count, bool closed = true, const pattern& p = B_SOLID_HIGH);
	void FillPolygon(const BPoint* points, int32 count, const pattern& p = B_SOLID_HIGH);
	void StrokeShape(BShape* shape, const pattern& p = B_SOLID_HIGH);
	void FillShape(BShape* shape, const pattern& p = B_SOLID_HIGH);
	// At the pen, at a point, or the source part scaled into dest.
	void DrawBitmap(const BBitmap* bitmap);
	void DrawBitmap(const BBitmap* bitmap, BPoint where);
	void DrawBitmap(const BBitmap* bitmap, BRect dest);
	void DrawBitmap(const BBitmap* bitmap, BRect source, BRect dest);
	// The baseline starts at where (or the pen); the pen moves past the text.
	void DrawString(const char* string);
	void DrawString(const char* string, BPoint where);
	void DrawString(const char* string, int32 length);
	void DrawString(const char* string, int32 length, BPoint where);

	// Until EndPicture every drawing call and state change is recorded into
	// the picture instead of drawn; it works outside Draw too. EndPicture
	// hands the picture back (the caller's own object).
	void BeginPicture(BPicture* picture);
	BPicture* EndPicture();
	// Plays the picture offset by where (by the pen for the short form).
	void DrawPicture(const BPicture* picture);
	void DrawPicture(const BPicture* picture, BPoint where);

	// The pointer in view coordinates and the buttons held, as the display
	// last reported them; works inside a tracking loop in the window's thread.
	void GetMouse(BPoint* location, uint32* buttons, bool checkQueue = true);
	void SetEventMask(uint32 mask, uint32 options = 0);
	uint32 EventMask() const { return fEventMask; }
	// Only while a button is held: the view keeps the pointer until release.
	status_t SetMouseEventMask(uint32 mask, uint32 options = 0);

	// Drawing reaches the screen at the end of the window's turn; these are
	// kept for code written for the platform.
	void Sync() const;
	void Flush() const { Sync(); }

private:
	friend class BWindow;
	class Player;

	// Window bookkeeping.
	void _Attach(BWindow* window);
	void _Detach();
	void _SetParent(BView* parent);
	void _ParentResized(float dx, float dy);
	void _ResizeBy(float dx, float dy);
	BPoint _WindowOffset() const;
	BRect _WindowBounds() const;
	BRect _VisibleWindowRect() const;
	void _InvalidateWindowRect(BRect windowRect);
	void _AllAttached();

	// Drawing: the window hands a painter set up for this view.
	void _BeginDraw(Painter* painter);
	void _EndDraw();
	bool _CanDraw() const { return fPainter != nullptr || fRecorder != nullptr; }
	void _SyncPainterState();
	// Hands a call to the recorder or the painter, whichever is active.
	template <typename Call> void _Forward(Call call);

	std::vector<BView*> fChildren;
	BView* fParent = nullptr;
	BWindow* fWindow = nullptr;
	BRect fFrame;
	BPoint fScroll;
	uint32 fResizingMode;
	uint32 fFlags;
	int32 fHideLevel = 0;
	bool fAllAttachedCalled = false;
	uint32 fEventMask = 0;
	uint32 fMouseEventMask = 0;

	rgb_color fViewColor = { 255, 255, 255, 255 };
	rgb_color fHighColor = { 0, 0, 0, 255 };
	rgb_color fLowColor = { 255, 255, 255, 255 };
	drawing_mode fDrawingMode = B_OP_COPY;
	BPoint fPenLocation;
	float fPenSize = 1;
	BFont fFont;

	Painter* fPainter = nullptr;
	BPicture* fPicture = nullptr;
	std::unique_ptr<PictureRecorder> fRecorder;
	std::unique_ptr<std::vector<picture_line>> fLineArray;
};
