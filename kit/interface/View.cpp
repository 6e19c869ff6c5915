/*
 * Keeps a tree of views, places them in a window and routes their drawing. Attaching or detaching
 * a view carries its whole subtree along, since coordinates, focus, pulses and redraw requests
 * depend on the window it belongs to. Changes of place, size, scroll or visibility work out a
 * rectangle in window coordinates, clip it by the ancestors and hand it to the window. Drawing
 * calls go to a picture recorder if one is open, otherwise to the painter set between _BeginDraw
 * and _EndDraw, and are otherwise dropped. Colours, font, pen and mode are also kept in the view,
 * so that either target can be brought up to date.
 */
#include <algorithm>
#include <cstring>

#include <app/Message.h>
#include <interface/Bitmap.h>
#include <interface/Painter.h>
#include <interface/Picture.h>
#include <interface/Shape.h>
#include <interface/View.h>
#include <interface/Window.h>
#include <server/DisplayServer.h>

namespace {

// Where an edge of a child goes when its parent grows by delta.
float
EdgeShift(uint32 rule, float delta)
{
	// For a delta of 10, a far edge moves 10, a centred edge 5, and an edge under another rule
	// stays where it is.
	switch (rule) {
	case kFollowEdgeFar:
		return delta;
	case kFollowEdgeCenter:
		return delta / 2;
	default:
		return 0;
	}
}

// Rebuilds the shape polygon by polygon and leaves the argument untouched. Closing is repeated
// only where the source polygon was closed, so open outlines stay open.
BShape
OffsetShape(const BShape& shape, BPoint offset)
{
	BShape moved;
	for (const shape_polygon& polygon : shape.Polygons()) {
		// The first point is read below, so a polygon must have at least one.
		if (polygon.points.empty())
			continue;
		moved.MoveTo(polygon.points[0] + offset);
		for (size_t i = 1; i < polygon.points.size(); i++)
			moved.LineTo(polygon.points[i] + offset);
		if (polygon.closed)
			moved.Close();
	}
	return moved;
}

} // namespace

// Plays a picture into a view: every operation goes through the view's own
// calls, so playback draws, or records into another picture, offset by
// where. DrawPicture puts the view's state back afterwards.
class BView::Player : public PicturePlayer {
public:
	Player(BView* view, BPoint offset)
	    : fView(view)
	    , fOffset(offset)
	{ }

	void SetHighColor(rgb_color color) override { fView->SetHighColor(color); }
	void SetLowColor(rgb_color color) override { fView->SetLowColor(color); }
	void SetPenSize(float size) override { fView->SetPenSize(size); }
	void SetDrawingMode(drawing_mode mode) override { fView->SetDrawingMode(mode); }
	void SetFont(const BFont& font) override { fView->SetFont(&font); }
	void MovePenTo(BPoint point) override { fView->MovePenTo(point + fOffset); }
	void StrokeLine(BPoint from, BPoint to, const pattern& p) override
	{
		fView->StrokeLine(from + fOffset, to + fOffset, p);
	}
	void StrokeLineArray(const std::vector<picture_line>& lines) override
	{
		// Passing the lines as an array again keeps them one operation when the view is itself
		// recording.
		fView->BeginLineArray(int32(lines.size()));
		for (const picture_line& line : lines)
			fView->AddLine(line.from + fOffset, line.to + fOffset, line.color);
		fView->EndLineArray();
	}
	void StrokeRect(BRect rect, const pattern& p) override
	{
		fView->StrokeRect(rect.OffsetByCopy(fOffset.x, fOffset.y), p);
	}
	void FillRect(BRect rect, const pattern& p) override
	{
		fView->FillRect(rect.OffsetByCopy(fOffset.x, fOffset.y), p);
	}
	void StrokeShape(const BShape& shape, const pattern& p) override
	{
		BShape moved = OffsetShape(shape, fOffset);
		fView->StrokeShape(&moved, p);
	}
	void FillShape(const BShape& shape, const pattern& p) override
	{
		BShape moved = OffsetShape(shape, fOffset);
		fView->FillShape(&moved, p);
	}
	void DrawBitmap(const BBitmap& bitmap, BRect source, BRect dest) override
	{
		// Only the destination moves; the source rectangle selects pixels within the bitmap,
		// wherever the picture is placed.
		fView->DrawBitmap(&bitmap, source, dest.OffsetByCopy(fOffset.x, fOffset.y));
	}
	void DrawString(const std::string& utf8, BPoint where) override
	{
		fView->DrawString(utf8.c_str(), int32(utf8.size()), where + fOffset);
	}

private:
	// Borrowed: DrawPicture creates the player on its stack and passes itself as the view.
	BView* fView;
	BPoint fOffset;
};

// The call is a generic lambda compiled for both recorder and painter, so whatever it uses must
// exist under the same name and with fitting arguments in both classes. With neither present it
// does nothing.
template <typename Call>
void
BView::_Forward(Call call)
{
	// A picture being recorded takes the calls instead of the screen.
	if (fRecorder != nullptr)
		call(*fRecorder);
	else if (fPainter != nullptr)
		call(*fPainter);
}

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name)
    , fFrame(frame)
    , fResizingMode(resizingMode)
    , fFlags(flags)
    , fFont(be_plain_font)
{ }

// Leaves the parent first, so the parent keeps no dangling pointer, then deletes the children it
// owns. Overrides in derived classes no longer run for this view here; a class that needs its
// detach hooks must be removed from its parent before deletion.
BView::~BView()
{
	if (fParent != nullptr)
		fParent->RemoveChild(this);
	while (!fChildren.empty()) {
		BView* child = fChildren.back();
		// Removing the child shortens fChildren, which ends the loop, and clears its fParent, so
		// its own destructor does not come back here.
		RemoveChild(child);
		delete child;
	}
}

void
BView::AddChild(BView* child, BView* before)
{
	// A view has at most one parent, so a child must be removed from its old one before it can be
	// added here.
	if (child == nullptr || child->fParent != nullptr || child == this)
		return;
	// A null or unknown sibling is not found, and the search then yields end(), so the child is
	// appended.
	auto position = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(position, child);
	child->_SetParent(this);
	if (fWindow == nullptr)
		return;
	// The whole subtree is attached before any AllAttached() call from here, so those hooks find
	// their descendants in the window. Invalidate() comes last because it needs the window too.
	child->_Attach(fWindow);
	child->_AllAttached();
	child->Invalidate();
}

// The child is unlinked but not deleted; from here on the caller owns it.
bool
BView::RemoveChild(BView* child)
{
	if (child == nullptr || child->fParent != this)
		return false;
	if (fWindow != nullptr) {
		// Must come while parent and window are still set: the rectangle is clipped by the
		// ancestors, and without a window nothing would be invalidated.
		child->_InvalidateWindowRect(child->_VisibleWindowRect());
		child->_Detach();
	}
	std::erase(fChildren, child);
	child->fParent = nullptr;
	child->SetNextHandler(nullptr);
	return true;
}

bool
BView::RemoveSelf()
{
	return fParent != nullptr && fParent->RemoveChild(this);
}

BView*
BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= CountChildren())
		return nullptr;
	return fChildren[index];
}

BView*
BView::NextSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	const auto& siblings = fParent->fChildren;
	auto self = std::find(siblings.begin(), siblings.end(), this);
	// The last child has no next sibling and gives null.
	return self + 1 < siblings.end() ? *(self + 1) : nullptr;
}

BView*
BView::PreviousSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	const auto& siblings = fParent->fChildren;
	auto self = std::find(siblings.begin(), siblings.end(), this);
	return self != siblings.begin() && self != siblings.end() ? *(self - 1) : nullptr;
}

// Searches depth first, starting with this view itself, so a match deep in an earlier child wins
// over a later direct child.
BView*
BView::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	if (strcmp(Name(), name) == 0)
		return const_cast<BView*>(this);
	for (BView* child : fChildren) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

void
BView::_SetParent(BView* parent)
{
	fParent = parent;
	SetNextHandler(parent);
}

void
BView::_Attach(BWindow* window)
{
	// A child added inside its parent's AttachedToWindow() is attached at once by AddChild; the
	// parent's loop then meets it again, and this check keeps its hook from running twice.
	if (fWindow == window)
		return;
	fWindow = window;
	fAllAttachedCalled = false;
	window->AddHandler(this);
	// The window's top view hands unknown messages to the window.
	SetNextHandler(fParent != nullptr ? static_cast<BHandler*>(fParent) : window);
	// The window keeps a count of pulsing views; _Detach and SetFlags make the matching changes.
	if (fFlags & B_PULSE_NEEDED)
		window->_PulseViewsChanged(1);
	AttachedToWindow();
	// Goes by index and reads the size each time, because the hooks may add children and so
	// invalidate iterators.
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_Attach(window);
}

void
BView::_AllAttached()
{
	// Children come first, so a view's AllAttached() runs after those of its descendants.
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_AllAttached();
	// A view added during attachment is reached by AddChild and again by the outer walk; the flag
	// limits it to one call per attachment. _Attach resets it.
	if (fAllAttachedCalled)
		return;
	fAllAttachedCalled = true;
	AllAttached();
}

// DetachedFromWindow() runs from the top down and AllDetached() from the bottom up, both while
// fWindow is still set. The window is cleared last because the steps before it use it.
void
BView::_Detach()
{
	if (fWindow == nullptr)
		return;
	DetachedFromWindow();
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_Detach();
	AllDetached();
	if (fFlags & B_PULSE_NEEDED)
		fWindow->_PulseViewsChanged(-1);
	fWindow->_ViewDetached(this);
	fWindow->RemoveHandler(this);
	// Descendants of a removed view keep their parent as next handler; for the removed view
	// itself, RemoveChild then sets it to null.
	SetNextHandler(fParent);
	fWindow = nullptr;
}

void
BView::KeyDown(const char* bytes, int32 numBytes)
{
	// A key no view handles climbs through the parents and is dropped at the top.
	if (fParent != nullptr)
		fParent->KeyDown(bytes, numBytes);
}

void
BView::KeyUp(const char* bytes, int32 numBytes)
{
	if (fParent != nullptr)
		fParent->KeyUp(bytes, numBytes);
}

// The default is the present size, so ResizeToPreferred() changes nothing unless a derived class
// gives another. Either pointer may be null.
void
BView::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = fFrame.Width();
	if (height != nullptr)
		*height = fFrame.Height();
}

void
BView::ResizeToPreferred()
{
	float width;
	float height;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

void
BView::MessageReceived(BMessage* message)
{
	// Unhandled messages follow the handler chain, through the parents and then the window;
	// BHandler's own handling is used only where the chain ends.
	if (NextHandler() != nullptr) {
		NextHandler()->MessageReceived(message);
		return;
	}
	BHandler::MessageReceived(message);
}

void
BView::MakeFocus(bool focus)
{
	// The window holds the focus, so a view without one cannot take it.
	if (fWindow != nullptr)
		fWindow->_SetFocus(this, focus);
}

bool
BView::IsFocus() const
{
	return fWindow != nullptr && fWindow->CurrentFocus() == this;
}

void
BView::Show()
{
	if (fHideLevel == 0)
		return;
	// Hiding nests: after two Hide() calls, the first Show() only lowers the level from 2 to 1 and
	// the view stays hidden.
	fHideLevel--;
	if (fHideLevel == 0 && fWindow != nullptr)
		Invalidate();
}

void
BView::Hide()
{
	// Must come before the level rises, since _InvalidateWindowRect ignores hidden views and the
	// area would not be redrawn.
	if (fHideLevel == 0 && fWindow != nullptr)
		_InvalidateWindowRect(_VisibleWindowRect());
	fHideLevel++;
}

bool
BView::IsHidden() const
{
	return IsHidden(nullptr);
}

bool
BView::IsHidden(const BView* lookingFrom) const
{
	// A hidden ancestor hides the view as well. The walk stops before lookingFrom, so neither its
	// own level nor those above it count.
	for (const BView* view = this; view != nullptr && view != lookingFrom; view = view->fParent) {
		if (view->fHideLevel > 0)
			return true;
	}
	return false;
}

BRect
BView::Frame() const
{
	return fFrame;
}

BRect
BView::Bounds() const
{
	// Scrolling moves the origin of the bounds: a view 100 wide scrolled by 30 has bounds from 30
	// to 130.
	return BRect(fScroll.x, fScroll.y, fScroll.x + fFrame.Width(), fScroll.y + fFrame.Height());
}

void
BView::MoveTo(BPoint where)
{
	MoveBy(where.x - fFrame.left, where.y - fFrame.top);
}

void
BView::MoveBy(float dx, float dy)
{
	if (dx == 0 && dy == 0)
		return;
	// The old place is invalidated before the frame moves, the new one after, so both are redrawn.
	_InvalidateWindowRect(_VisibleWindowRect());
	fFrame.OffsetBy(dx, dy);
	Invalidate();
	if (fFlags & B_FRAME_EVENTS)
		FrameMoved(fFrame.LeftTop());
}

void
BView::ResizeTo(float width, float height)
{
	ResizeBy(width - fFrame.Width(), height - fFrame.Height());
}

void
BView::ResizeBy(float dx, float dy)
{
	_ResizeBy(dx, dy);
}

void
BView::_ResizeBy(float dx, float dy)
{
	if (dx == 0 && dy == 0)
		return;
	// Taken before the frame changes, so that the area given up in shrinking is redrawn too.
	BRect before = _VisibleWindowRect();
	fFrame.right += dx;
	fFrame.bottom += dy;
	// Children follow after the frame has its new size and before FrameResized(), so that hook
	// sees them in place.
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_ParentResized(dx, dy);
	if (fFlags & B_FULL_UPDATE_ON_RESIZE) {
		_InvalidateWindowRect(before);
		Invalidate();
	} else {
		// Only what was uncovered or cut off changes.
		_InvalidateWindowRect(before | _VisibleWindowRect());
	}
	if (fFlags & B_FRAME_EVENTS)
		FrameResized(fFrame.Width(), fFrame.Height());
}

void
BView::_ParentResized(float dx, float dy)
{
	uint32 mode = fResizingMode;
	// The mode packs one rule per edge in four bits each: left, top, right, bottom from high to
	// low. With dx 20, a fixed left and a far right widen the view by 20; both far move it by 20
	// at the same width; both centred move it by 10.
	float left = EdgeShift((mode >> 12) & 0xf, dx);
	float top = EdgeShift((mode >> 8) & 0xf, dy);
	float right = EdgeShift((mode >> 4) & 0xf, dx);
	float bottom = EdgeShift(mode & 0xf, dy);
	if (left != 0 || top != 0) {
		// A mere move needs no invalidation here, because the parent's _ResizeBy goes on to
		// invalidate its own old and new area, which holds this view.
		fFrame.OffsetBy(left, top);
		if (fFlags & B_FRAME_EVENTS)
			FrameMoved(fFrame.LeftTop());
	}
	// The left shift has already moved both edges, so only the difference is left as growth. A
	// zero difference returns at once; any other goes on to the grandchildren.
	_ResizeBy(right - left, bottom - top);
}

void
BView::ScrollTo(BPoint where)
{
	if (where == fScroll)
		return;
	fScroll = where;
	Invalidate();
}

void
BView::ScrollBy(float dx, float dy)
{
	ScrollTo(BPoint(fScroll.x + dx, fScroll.y + dy));
}

void
BView::SetFlags(uint32 flags)
{
	bool wasPulsing = (fFlags & B_PULSE_NEEDED) != 0;
	bool pulsing = (flags & B_PULSE_NEEDED) != 0;
	fFlags = flags;
	// The window is told only when the pulse bit really changes, or its count would drift. A
	// detached view is counted later by _Attach.
	if (fWindow != nullptr && wasPulsing != pulsing)
		fWindow->_PulseViewsChanged(pulsing ? 1 : -1);
}

BPoint
BView::ConvertToParent(BPoint point) const
{
	// With a frame starting at 10 and a scroll of 30, x 35 in the view is 35 - 30 + 10 = 15 in the
	// parent.
	return point - fScroll + fFrame.LeftTop();
}

BRect
BView::ConvertToParent(BRect rect) const
{
	BPoint delta = fFrame.LeftTop() - fScroll;
	return rect.OffsetByCopy(delta.x, delta.y);
}

BPoint
BView::ConvertFromParent(BPoint point) const
{
	return point - fFrame.LeftTop() + fScroll;
}

BRect
BView::ConvertFromParent(BRect rect) const
{
	BPoint delta = fScroll - fFrame.LeftTop();
	return rect.OffsetByCopy(delta.x, delta.y);
}

BPoint
BView::_WindowOffset() const
{
	// Carries the point (0, 0) up through every ancestor. Each step is a plain shift, so adding
	// the result turns any view coordinate into a window coordinate.
	BPoint offset;
	for (const BView* view = this; view != nullptr; view = view->fParent)
		offset = view->ConvertToParent(offset);
	return offset;
}

BPoint
BView::ConvertToScreen(BPoint point) const
{
	// Without a window the result stays relative to the topmost ancestor.
	BPoint windowPoint = point + _WindowOffset();
	if (fWindow != nullptr)
		windowPoint += fWindow->Frame().LeftTop();
	return windowPoint;
}

BRect
BView::ConvertToScreen(BRect rect) const
{
	// Only the corner is converted; the size stays, as there is no scaling between views.
	BPoint leftTop = ConvertToScreen(rect.LeftTop());
	return rect.OffsetToCopy(leftTop.x, leftTop.y);
}

BPoint
BView::ConvertFromScreen(BPoint point) const
{
	BPoint windowPoint = point - _WindowOffset();
	if (fWindow != nullptr)
		windowPoint -= fWindow->Frame().LeftTop();
	return windowPoint;
}

BRect
BView::ConvertFromScreen(BRect rect) const
{
	BPoint leftTop = ConvertFromScreen(rect.LeftTop());
	return rect.OffsetToCopy(leftTop.x, leftTop.y);
}

BRect
BView::_WindowBounds() const
{
	BPoint offset = _WindowOffset();
	return Bounds().OffsetByCopy(offset.x, offset.y);
}

BRect
BView::_VisibleWindowRect() const
{
	// The view's bounds cut by every ancestor's, in window coordinates.
	BRect visible = _WindowBounds();
	for (const BView* view = fParent; view != nullptr; view = view->fParent)
		visible = visible & view->_WindowBounds();
	return visible;
}

void
BView::_InvalidateWindowRect(BRect windowRect)
{
	if (fWindow == nullptr || !windowRect.IsValid() || IsHidden())
		return;
	fWindow->_Invalidate(windowRect);
}

void
BView::Invalidate(BRect rect)
{
	if (fWindow == nullptr || IsHidden())
		return;
	BPoint offset = _WindowOffset();
	// A view scrolled or clipped out of sight leaves no valid rectangle, and the window is not
	// bothered.
	BRect windowRect = rect.OffsetByCopy(offset.x, offset.y) & _VisibleWindowRect();
	if (windowRect.IsValid())
		fWindow->_Invalidate(windowRect);
}

void
BView::Invalidate()
{
	Invalidate(Bounds());
}

void
BView::SetViewColor(rgb_color color)
{
	if (color == fViewColor)
		return;
	fViewColor = color;
	Invalidate();
}

void
BView::SetHighColor(rgb_color color)
{
	// The field keeps the colour for later: set outside drawing, it reaches the painter through
	// _SyncPainterState. The other state setters work alike.
	fHighColor = color;
	_Forward([&](auto& target) { target.SetHighColor(color); });
}

void
BView::SetLowColor(rgb_color color)
{
	fLowColor = color;
	_Forward([&](auto& target) { target.SetLowColor(color); });
}

void
BView::SetDrawingMode(drawing_mode mode)
{
	fDrawingMode = mode;
	_Forward([&](auto& target) { target.SetDrawingMode(mode); });
}

void
BView::MovePenTo(BPoint where)
{
	// The painter is not told, as it gets explicit coordinates with each call; only a picture
	// records pen moves.
	fPenLocation = where;
	if (fRecorder != nullptr)
		fRecorder->MovePenTo(where);
}

void
BView::MovePenBy(float dx, float dy)
{
	MovePenTo(BPoint(fPenLocation.x + dx, fPenLocation.y + dy));
}

void
BView::SetPenSize(float size)
{
	fPenSize = size;
	_Forward([&](auto& target) { target.SetPenSize(size); });
}

void
BView::SetFont(const BFont* font, uint32 mask)
{
	if (font == nullptr)
		return;
	fFont = *font;
	_Forward([&](auto& target) { target.SetFont(fFont); });
}

void
BView::SetFontSize(float size)
{
	BFont font = fFont;
	font.SetSize(size);
	SetFont(&font);
}

void
BView::_BeginDraw(Painter* painter)
{
	// The painter is borrowed until _EndDraw and must be set before the sync, which does nothing
	// without one.
	fPainter = painter;
	_SyncPainterState();
}

void
BView::_EndDraw()
{
	fPainter = nullptr;
}

void
BView::_SyncPainterState()
{
	if (fPainter == nullptr)
		return;
	fPainter->SetHighColor(fHighColor);
	fPainter->SetLowColor(fLowColor);
	fPainter->SetDrawingMode(fDrawingMode);
	fPainter->SetPenSize(fPenSize);
	fPainter->SetFont(fFont);
}

void
BView::StrokeLine(BPoint to, const pattern& p)
{
	StrokeLine(fPenLocation, to, p);
}

void
BView::StrokeLine(BPoint from, BPoint to, const pattern& p)
{
	_Forward([&](auto& target) { target.StrokeLine(from, to, p); });
	// The pen moves even if nothing was drawn, so the overload without a start point continues
	// from here.
	fPenLocation = to;
}

void
BView::BeginLineArray(int32 count)
{
	// Starting again discards lines from an array that was not ended.
	fLineArray = std::make_unique<std::vector<picture_line>>();
	// The count is only a hint for reserving: -1 becomes 0 and 10000 becomes 4096, and AddLine can
	// still go beyond it.
	fLineArray->reserve(size_t(std::clamp(count, 0, 4096)));
}

void
BView::AddLine(BPoint from, BPoint to, rgb_color color)
{
	if (fLineArray != nullptr)
		fLineArray->push_back(picture_line { from, to, color });
}

void
BView::EndLineArray()
{
	if (fLineArray == nullptr)
		return;
	// Taking the array out leaves fLineArray null, so later AddLine() calls are ignored until the
	// next BeginLineArray().
	std::unique_ptr<std::vector<picture_line>> lines = std::move(fLineArray);
	if (fRecorder != nullptr) {
		fRecorder->StrokeLineArray(*lines);
		return;
	}
	if (fPainter == nullptr)
		return;
	for (const picture_line& line : *lines) {
		fPainter->SetHighColor(line.color);
		fPainter->StrokeLine(line.from, line.to, B_SOLID_HIGH);
	}
	// The lines changed only the painter's colour, so the view's own is put back there.
	fPainter->SetHighColor(fHighColor);
}

void
BView::StrokeRect(BRect rect, const pattern& p)
{
	_Forward([&](auto& target) { target.StrokeRect(rect, p); });
}

void
BView::FillRect(BRect rect, const pattern& p)
{
	_Forward([&](auto& target) { target.FillRect(rect, p); });
}

void
BView::InvertRect(BRect rect)
{
	// Inverting goes to the screen only; while a picture is recorded the call neither draws nor
	// records. The ellipse calls follow the same rule.
	if (fPainter != nullptr && fRecorder == nullptr)
		fPainter->InvertRect(rect);
}

void
BView::StrokeEllipse(BRect rect, const pattern& p)
{
	if (fPainter != nullptr && fRecorder == nullptr)
		fPainter->StrokeEllipse(rect, p);
}

void
BView::FillEllipse(BRect rect, const pattern& p)
{
	if (fPainter != nullptr && fRecorder == nullptr)
		fPainter->FillEllipse(rect, p);
}

void
BView::StrokePolygon(const BPoint* points, int32 count, bool closed, const pattern& p)
{
	if (points == nullptr || count <= 0)
		return;
	if (fRecorder != nullptr) {
		// Polygons are recorded as shapes, the form a picture plays back.
		BShape shape;
		shape.MoveTo(points[0]);
		for (int32 i = 1; i < count; i++)
			shape.LineTo(points[i]);
		if (closed)
			shape.Close();
		fRecorder->StrokeShape(shape, p);
	} else if (fPainter != nullptr) {
		fPainter->StrokePolygon(points, count, closed, p);
	}
}

void
BView::FillPolygon(const BPoint* points, int32 count, const pattern& p)
{
	if (points == nullptr || count <= 0)
		return;
	if (fRecorder != nullptr) {
		BShape shape;
		shape.MoveTo(points[0]);
		for (int32 i = 1; i < count; i++)
			shape.LineTo(points[i]);
		// A filled outline is always closed, whereas StrokePolygon leaves that to its caller.
		shape.Close();
		fRecorder->FillShape(shape, p);
	} else if (fPainter != nullptr) {
		fPainter->FillPolygon(points, count, p);
	}
}

void
BView::StrokeShape(BShape* shape, const pattern& p)
{
	if (shape == nullptr)
		return;
	_Forward([&](auto& target) { target.StrokeShape(*shape, p); });
}

void
BView::FillShape(BShape* shape, const pattern& p)
{
	if (shape == nullptr)
		return;
	_Forward([&](auto& target) { target.FillShape(*shape, p); });
}

void
BView::DrawBitmap(const BBitmap* bitmap)
{
	DrawBitmap(bitmap, fPenLocation);
}

void
BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap == nullptr)
		return;
	// Uses the whole bitmap at its own size, so nothing is scaled; the overload with a destination
	// rectangle may stretch it.
	BRect source = bitmap->Bounds().OffsetToCopy(0, 0);
	DrawBitmap(bitmap, source, source.OffsetToCopy(where.x, where.y));
}

void
BView::DrawBitmap(const BBitmap* bitmap, BRect dest)
{
	if (bitmap == nullptr)
		return;
	DrawBitmap(bitmap, bitmap->Bounds().OffsetToCopy(0, 0), dest);
}

void
BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect dest)
{
	if (bitmap == nullptr)
		return;
	// Written out instead of using _Forward, because the recorder takes a reference and the
	// painter a pointer.
	if (fRecorder != nullptr)
		fRecorder->DrawBitmap(*bitmap, source, dest);
	else if (fPainter != nullptr)
		fPainter->DrawBitmap(bitmap, source, dest);
}

void
BView::DrawString(const char* string)
{
	DrawString(string, fPenLocation);
}

void
BView::DrawString(const char* string, BPoint where)
{
	if (string != nullptr)
		DrawString(string, int32(strlen(string)), where);
}

void
BView::DrawString(const char* string, int32 length)
{
	DrawString(string, length, fPenLocation);
}

void
BView::DrawString(const char* string, int32 length, BPoint where)
{
	// The painter is used below without a check, so _CanDraw() must be true only when there is a
	// recorder or a painter.
	if (string == nullptr || length <= 0 || !_CanDraw())
		return;
	// Stops at a terminator within the given length: "abc" with length 10 is drawn as 3 bytes.
	length = int32(strnlen(string, size_t(length)));
	float advance;
	if (fRecorder != nullptr) {
		fRecorder->DrawString(std::string(string, size_t(length)), where);
		// Recording draws nothing that could report a width, so the font measures it and the pen
		// still advances as on screen.
		advance = fFont.StringWidth(string, length);
	} else {
		advance = fPainter->DrawString(string, length, where);
	}
	fPenLocation = BPoint(where.x + advance, where.y);
}

void
BView::BeginPicture(BPicture* picture)
{
	if (picture == nullptr)
		return;
	// Earlier contents are lost. The view only borrows the picture, which must live until
	// EndPicture().
	picture->Clear();
	fPicture = picture;
	fRecorder = std::make_unique<PictureRecorder>(picture);
	// The picture starts from the view's current state, so playing it
	// elsewhere draws the same.
	fRecorder->SetHighColor(fHighColor);
	fRecorder->SetLowColor(fLowColor);
	fRecorder->SetDrawingMode(fDrawingMode);
	fRecorder->SetPenSize(fPenSize);
	fRecorder->SetFont(fFont);
	fRecorder->MovePenTo(fPenLocation);
}

BPicture*
BView::EndPicture()
{
	// Returns the pointer given to BeginPicture(), or null if no recording was open.
	BPicture* picture = fPicture;
	fPicture = nullptr;
	fRecorder.reset();
	// Drawing goes on with the state the recording left.
	_SyncPainterState();
	return picture;
}

void
BView::DrawPicture(const BPicture* picture)
{
	DrawPicture(picture, fPenLocation);
}

void
BView::DrawPicture(const BPicture* picture, BPoint where)
{
	if (picture == nullptr || !_CanDraw())
		return;
	// What the picture sets stays inside it.
	rgb_color high = fHighColor;
	rgb_color low = fLowColor;
	drawing_mode mode = fDrawingMode;
	float penSize = fPenSize;
	BFont font = fFont;
	BPoint pen = fPenLocation;
	Player player(this, where);
	// Playback runs through the view's public calls and so overwrites its state. If the view is
	// recording, the operations land in the outer picture.
	picture->Play(player);
	// Restored through the setters, not the fields, so that the painter or outer recorder returns
	// to the old state as well.
	SetHighColor(high);
	SetLowColor(low);
	SetDrawingMode(mode);
	SetPenSize(penSize);
	SetFont(&font);
	MovePenTo(pen);
}

void
BView::GetMouse(BPoint* location, uint32* buttons, bool checkQueue)
{
	BPoint where;
	uint32 held = 0;
	// Asks the display server for the pointer's present state. Without a surface, no buttons are
	// reported as held.
	if (fWindow != nullptr && fWindow->_HasSurface())
		DisplayServer::Default()->GetPointer(fWindow->_SurfaceToken(), &where, &held);
	if (location != nullptr)
		*location = where - _WindowOffset();
	if (buttons != nullptr)
		*buttons = held;
}

void
BView::SetEventMask(uint32 mask, uint32 options)
{
	fEventMask = mask;
}

status_t
BView::SetMouseEventMask(uint32 mask, uint32 options)
{
	// Capturing needs a window, so a detached view gets an error and its mask stays as it was.
	if (fWindow == nullptr)
		return B_ERROR;
	fMouseEventMask = mask;
	if (mask & B_POINTER_EVENTS)
		fWindow->_CaptureMouse(this);
	return B_OK;
}

void
BView::Sync() const
{ }
