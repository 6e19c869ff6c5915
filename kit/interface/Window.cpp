/*
 * Runs one window: it routes the messages of its loop to views, keeps a tree of them under a
 * hidden root view, and draws what was invalidated into a pixel buffer that goes to the display
 * server. Invalidation only adds to a dirty region; QueueDrained draws it once the queue is empty
 * and then releases the threads waiting in Sync. The first Show places the window, creates its
 * surface and starts the loop, in that order; until then the surface id is 0 and calls to the
 * server for it are skipped. Pulses and shortcuts run off the same loop.
 */
#include <algorithm>
#include <chrono>
#include <cmath>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/Message.h>
#include <interface/InterfaceDefs.h>
#include <interface/Painter.h>
#include <interface/View.h>
#include <interface/Window.h>
#include <server/DisplayScale.h>
#include <server/DisplayServer.h>

namespace {

// Internal messages of the window's own loop.
constexpr uint32 kMsgSync = FourCC("_SYN");
// Carries nothing: its arrival gives the loop a turn, and the end of that turn draws.
constexpr uint32 kMsgUpdate = FourCC("_UPD");
// Has the loop compare the next pulse with the clock again.
constexpr uint32 kMsgClockChanged = FourCC("_CLK");

// Handler tokens of shortcut targets that are not a handler of their own.
constexpr int32 kTargetWindow = -1;
// Resolved when the keys are pressed, so the command follows whichever view has the focus then.
constexpr int32 kTargetFocus = -2;

// The modifiers a shortcut is told apart by; the command key is implied.
constexpr uint32 kShortcutModifiers = B_SHIFT_KEY | B_OPTION_KEY;

// Folds ASCII capitals so that one table entry serves both cases: 'S' (83) becomes 83 - 65 + 97 =
// 115, 's'. Other key values pass unchanged.
uint32
LowerKey(uint32 key)
{
	return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
}

// Types without a case of their own get the titled look. _PlaceForShow also relies on this mapping
// to tell pop-ups apart.
SurfaceLook
LookFor(window_type type)
{
	switch (type) {
	case B_BORDERED_WINDOW:
		return SurfaceLook::Popup;
	case B_FLOATING_WINDOW:
		return SurfaceLook::Floating;
	case B_MODAL_WINDOW:
		return SurfaceLook::Modal;
	default:
		return SurfaceLook::Titled;
	}
}

// The root of a window's views: what the views hand up ends here and goes
// to the window.
class TopView : public BView {
public:
	explicit TopView(BRect frame)
	    : BView(frame, "zem:top", B_FOLLOW_ALL, 0)
	{ }

	// BView hands unused keys to the parent, so a key that no view took arrives here. The window
	// is null while the tree is detached.
	void KeyDown(const char* bytes, int32 numBytes) override
	{
		if (Window() != nullptr)
			Window()->UnhandledKeyDown(bytes, numBytes);
	}
};

} // namespace

// The counters behind Sync, held by a shared pointer so that a waiting thread can outlive the
// window. While the window lives, done <= seen <= posted; lock guards all three.
struct BWindow::SyncState {
	std::mutex lock;
	std::condition_variable condition;
	// The last serial handed to a caller of Sync.
	uint64 posted = 0;
	// The highest serial whose message the loop has dispatched; its drawing may still be due.
	uint64 seen = 0;
	// The highest serial whose drawing is finished. A waiter leaves once this reaches its own
	// serial.
	uint64 done = 0;
};

// One entry of the shortcut table. Key and modifiers are stored folded and masked, so lookups must
// treat their arguments the same way.
struct BWindow::Shortcut {
	uint32 key;
	uint32 modifiers;
	BMessage message;
	// A handler token or one of the kTarget values. A token rather than a pointer, so a handler
	// deleted later is noticed on lookup instead of being called.
	int32 target;
};

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
    : BLooper(title)
    , fTitle(title != nullptr ? title : "")
    , fFrame(frame)
    , fType(type)
    , fFlags(flags)
    , fWorkspaces(workspace)
    , fSync(std::make_shared<SyncState>())
{
	fTopView = new TopView(Bounds());
	fTopView->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	fTopView->_Attach(this);
	// fFrame already has this size, so the call allocates the buffer and stops before the resize
	// hook.
	_ResizeBuffer(frame.Width(), frame.Height(), SizeSource::kProgram);
	_AddDefaultShortcuts();
	if (be_app != nullptr)
		be_app->_RegisterWindow(this, this);
}

BWindow::~BWindow()
{
	// Detached before it is deleted, while the window can still answer the views. Deleting the
	// root takes the remaining views with it.
	fTopView->_Detach();
	delete fTopView;
	fTopView = nullptr;
	if (fSurface != 0)
		DisplayServer::Default()->DestroySurface(fSurface);
	if (be_app != nullptr)
		be_app->_UnregisterWindow(this);
	// Anyone still waiting in Sync is let go.
	std::lock_guard<std::mutex> lock(fSync->lock);
	fSync->done = fSync->posted;
	fSync->condition.notify_all();
}

void
BWindow::Quit()
{
	// This has to come before BLooper::Quit, which can end in the deletion of the window; no
	// member may be touched after that call.
	if (fSurface != 0 && !IsHidden())
		DisplayServer::Default()->SetSurfaceVisible(fSurface, false);
	BLooper::Quit();
}

void
BWindow::_AddDefaultShortcuts()
{
	AddShortcut('x', 0, new BMessage(B_CUT), nullptr);
	AddShortcut('c', 0, new BMessage(B_COPY), nullptr);
	AddShortcut('v', 0, new BMessage(B_PASTE), nullptr);
	AddShortcut('a', 0, new BMessage(B_SELECT_ALL), nullptr);
	AddShortcut('z', 0, new BMessage(B_UNDO), nullptr);
	// Those go to the focus view; closing goes to the window.
	for (auto& shortcut : fShortcuts)
		shortcut->target = kTargetFocus;
	// Must follow the loop above, which sends every entry in the table to the focus view. Added
	// earlier, 'w' would ask the focus view to quit instead of the window.
	if (!(fFlags & B_NOT_CLOSABLE))
		AddShortcut('w', 0, new BMessage(B_QUIT_REQUESTED));
}

// Cases that return are finished here; those that break, and unknown messages, go on to BLooper
// and the given handler. That is how a key sent to a handler other than the window or its
// preferred handler skips the window's key routing.
void
BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	switch (message->what) {
	case B_MOUSE_DOWN:
		_MouseDown(message);
		return;
	case B_MOUSE_MOVED:
		_MouseMoved(message);
		return;
	case B_MOUSE_UP:
		_MouseUp(message);
		return;
	case B_KEY_DOWN:
	case B_KEY_UP:
		// Keys for the window or its focus get the whole routing.
		if (handler == this || handler == PreferredHandler()) {
			if (message->what == B_KEY_DOWN)
				_KeyDown(message);
			else
				_KeyUp(message);
			return;
		}
		break;
	case B_MOUSE_WHEEL_CHANGED:
		// The wheel goes to the view under the mouse, or to the focus view when there is none.
		// With neither, the message is dropped.
		_DeliverToView(message, fMouseView != nullptr ? fMouseView : fFocus);
		return;
	case B_INPUT_METHOD_EVENT:
		_DeliverToView(message, fFocus);
		return;
	case B_MODIFIERS_CHANGED:
		_ModifiersChanged(message);
		return;
	case B_WINDOW_ACTIVATED:
		if (handler == this) {
			fActive = message->GetBool("active", false);
			// The input method is shared by all windows; it follows the
			// active one's caret.
			if (fActive)
				_SendTextInputRect();
			if (fActive && be_app != nullptr) {
				// Stays 0 when the message has no such field.
				int64 order = 0;
				message->FindInt64("zem:order", &order);
				be_app->_WindowActivated(this, order);
			}
			WindowActivated(fActive);
			_Activated(fTopView, fActive);
			return;
		}
		break;
	case B_WINDOW_RESIZED: {
		float width = 0;
		float height = 0;
		message->FindFloat("width", &width);
		message->FindFloat("height", &height);
		// Marked as coming from the display so that the new size is not sent back to it.
		_ResizeBuffer(width, height, SizeSource::kDisplay);
		return;
	}
	case B_WINDOW_MOVED: {
		BPoint where;
		// A move made by MoveTo has already updated fFrame and called FrameMoved; when the display
		// reports the same place, the hook is not called twice.
		if (message->FindPoint("where", &where) == B_OK && where != fFrame.LeftTop()) {
			fFrame.OffsetTo(where);
			FrameMoved(where);
		}
		return;
	}
	case B_QUIT_REQUESTED:
		if (handler == this) {
			if (QuitRequested())
				Quit();
			return;
		}
		break;
	case kMsgSync: {
		int64 serial = 0;
		message->FindInt64("serial", &serial);
		std::lock_guard<std::mutex> lock(fSync->lock);
		// Threads may post in another order than they took their serials. If 4 arrives before 3,
		// max keeps seen at 4.
		fSync->seen = std::max(fSync->seen, uint64(serial));
		return;
	}
	case kMsgUpdate:
		// Cleared so that the next request from another thread posts again. The drawing itself
		// follows in QueueDrained.
		fUpdatePosted = false;
		return;
	case kMsgClockChanged:
		_DispatchDuePulses();
		return;
	default:
		break;
	}
	BLooper::DispatchMessage(message, handler);
}

void
BWindow::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void
BWindow::_DeliverToView(BMessage* message, BView* view)
{
	if (view != nullptr)
		BLooper::DispatchMessage(message, view);
}

void
BWindow::_Activated(BView* view, bool active)
{
	view->WindowActivated(active);
	for (int32 i = 0; i < view->CountChildren(); i++)
		_Activated(view->ChildAt(i), active);
}

// Show and Hide nest through fShowLevel, where 0 means shown; a Show at 0 does nothing. Only the
// call that reaches 0 acts: the first time it creates the surface and starts the loop, later it
// makes the surface visible again. The whole window is marked dirty in both cases.
void
BWindow::Show()
{
	if (fShowLevel == 0)
		return;
	fShowLevel--;
	if (fShowLevel > 0)
		return;
	fDirty.Include(Bounds());
	if (fStarted) {
		if (fSurface != 0)
			DisplayServer::Default()->SetSurfaceVisible(fSurface, true);
		_RequestUpdate();
		return;
	}
	fStarted = true;
	// Placed before the surface exists, so the layout sent to the server already holds the final
	// frame.
	_PlaceForShow();
	_CreateSurface();
	Run();
	// The first frame is drawn at the end of the loop's first turn; a
	// screen that tells the window nothing when it maps it (no window
	// manager for a pop-up) must not leave it waiting for one.
	_RequestUpdate();
}

// Takes a copy of the owner's token and frame, so later moves of the owner are not followed. Both
// are read at the first Show; null clears them.
void
BWindow::SetOwner(const BWindow* owner)
{
	fOwnerToken = owner != nullptr ? owner->_SurfaceToken() : 0;
	fOwnerFrame = owner != nullptr ? owner->Frame() : BRect();
	// A window manager shows a name for every window.
	if (owner != nullptr && fTitle.empty())
		SetTitle(owner->Title());
}

void
BWindow::_PlaceForShow()
{
	// Menus place themselves next to what opened them.
	if (LookFor(fType) == SurfaceLook::Popup)
		return;
	DisplayServer* server = DisplayServer::Default();
	if (!server->EnsureConnected())
		return;
	BRect frame = fFrame;
	// Centred across the owner, with a third of the spare height above. For an owner at (0, 0)
	// sized 900 x 600 and a window of 300 x 300, the corner lands at (300, 100).
	if (fOwnerFrame.IsValid()) {
		frame.OffsetTo(std::floor(fOwnerFrame.left + (fOwnerFrame.Width() - frame.Width()) / 2),
		    std::floor(fOwnerFrame.top + (fOwnerFrame.Height() - frame.Height()) / 3));
	}
	// The first shift pulls the frame left and up if it sticks out at the right or bottom: a right
	// edge of 1200 in an area ending at 1000 moves it by -200. The second pushes it back if the
	// left or top edge is now outside.
	BRect area = server->WorkArea();
	if (area.IsValid()) {
		// The top left corner wins when the window is larger than the area.
		frame.OffsetBy(
		    std::min(0.0f, area.right - frame.right), std::min(0.0f, area.bottom - frame.bottom));
		frame.OffsetBy(
		    std::max(0.0f, area.left - frame.left), std::max(0.0f, area.top - frame.top));
	}
	if (frame.LeftTop() != fFrame.LeftTop())
		MoveTo(frame.LeftTop());
	// A window manager shows a name for every window.
	if (fTitle.empty())
		SetTitle(kDisplayAppName);
}

void
BWindow::Hide()
{
	fShowLevel++;
	if (fShowLevel == 1 && fSurface != 0)
		DisplayServer::Default()->SetSurfaceVisible(fSurface, false);
}

void
BWindow::_CreateSurface()
{
	DisplayServer* server = DisplayServer::Default();
	if (!server->EnsureConnected())
		return;
	SurfaceLayout layout;
	layout.token = Token();
	layout.frame = fFrame;
	layout.title = fTitle;
	layout.look = LookFor(fType);
	layout.resizable = !(fFlags & B_NOT_RESIZABLE);
	layout.closable = !(fFlags & B_NOT_CLOSABLE);
	layout.avoidFocus = (fFlags & B_AVOID_FOCUS) != 0;
	layout.owner = fOwnerToken;
	fSurface = layout.token;
	int32 scale = server->CreateSurface(layout);
	// The buffer was made before the scale of the screen was known. Another scale needs another
	// pixel size, and the new buffer must be drawn in full.
	if (scale != fScale) {
		fScale = scale;
		_AllocateBuffer();
		fDirty.Include(Bounds());
	}
	server->SetSurfaceVisible(fSurface, true);
}

void
BWindow::Activate(bool active)
{
	if (active && fSurface != 0 && !(fFlags & B_AVOID_FOCUS))
		DisplayServer::Default()->ActivateSurface(fSurface);
}

void
BWindow::MoveTo(BPoint where)
{
	if (where == fFrame.LeftTop())
		return;
	fFrame.OffsetTo(where);
	if (fSurface != 0)
		DisplayServer::Default()->SetSurfaceFrame(fSurface, fFrame);
	FrameMoved(where);
}

void
BWindow::MoveBy(float dx, float dy)
{
	MoveTo(BPoint(fFrame.left + dx, fFrame.top + dy));
}

// Sizes set by the program are held within the limits. A size reported by the display goes
// straight to _ResizeBuffer and is taken as it is.
void
BWindow::ResizeTo(float width, float height)
{
	width = std::clamp(width, fMinWidth, fMaxWidth);
	height = std::clamp(height, fMinHeight, fMaxHeight);
	if (width == fFrame.Width() && height == fFrame.Height())
		return;
	_ResizeBuffer(width, height, SizeSource::kProgram);
}

void
BWindow::ResizeBy(float dx, float dy)
{
	ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy);
}

// Each maximum is raised to its minimum where needed, since std::clamp requires ordered bounds: a
// minimum of 200 with a maximum of 100 gives 200 for both. The closing ResizeTo brings the current
// size within the new limits.
void
BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	fMinWidth = std::max(minWidth, 0.0f);
	fMaxWidth = std::max(maxWidth, fMinWidth);
	fMinHeight = std::max(minHeight, 0.0f);
	fMaxHeight = std::max(maxHeight, fMinHeight);
	ResizeTo(fFrame.Width(), fFrame.Height());
}

void
BWindow::_ResizeBuffer(float width, float height, SizeSource source)
{
	width = std::max(width, 0.0f);
	height = std::max(height, 0.0f);
	// Compared before the edges are overwritten below; afterwards the old size is lost.
	bool changed = width != fFrame.Width() || height != fFrame.Height();
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
	_AllocateBuffer();
	if (source == SizeSource::kProgram && fSurface != 0)
		DisplayServer::Default()->SetSurfaceFrame(fSurface, fFrame);
	if (!changed)
		return;
	fTopView->ResizeTo(width, height);
	// A new buffer holds nothing yet.
	fDirty.MakeEmpty();
	fDirty.Include(Bounds());
	FrameResized(width, height);
	_RequestUpdate();
}

// A frame of width 99 covers the pixels 0 to 99, hence the + 1: at scale 2 the buffer is (99 + 1)
// * 2 = 200 pixels wide. A buffer that already fits is kept with its contents.
void
BWindow::_AllocateBuffer()
{
	int32 pixelsWide = (int32(fFrame.Width()) + 1) * fScale;
	int32 pixelsHigh = (int32(fFrame.Height()) + 1) * fScale;
	if (fBuffer != nullptr && pixelsWide == fBuffer->Width() && pixelsHigh == fBuffer->Height())
		return;
	// The old buffer first, so that two never live here at once.
	fBuffer.reset();
	fBuffer = std::make_shared<SurfaceBuffer>(pixelsWide, pixelsHigh);
}

// Turns window rectangles into buffer pixels. Drawing state and dirty regions stay in window
// units; clip and present rectangles pass through here.
std::vector<BRect>
BWindow::_BufferRects(const std::vector<BRect>& windowRects) const
{
	if (fScale == 1)
		return windowRects;
	std::vector<BRect> rects;
	rects.reserve(windowRects.size());
	for (const BRect& rect : windowRects)
		rects.push_back(ScaledRect(rect, fScale));
	return rects;
}

// Stored in window coordinates, so that it can be sent again when the window becomes active. A
// view of another window is ignored.
void
BWindow::SetTextInputRect(const BView* view, BRect rect)
{
	if (view == nullptr || view->Window() != this)
		return;
	BPoint offset = view->_WindowOffset();
	fTextInputRect = rect.OffsetByCopy(offset.x, offset.y);
	_SendTextInputRect();
}

void
BWindow::_SendTextInputRect()
{
	if (fSurface != 0 && fTextInputRect.IsValid())
		DisplayServer::Default()->SetTextInputRect(fSurface, fTextInputRect);
}

void
BWindow::SetTitle(const char* title)
{
	fTitle = title != nullptr ? title : "";
	SetName(fTitle.c_str());
	if (fSurface != 0)
		DisplayServer::Default()->SetSurfaceTitle(fSurface, fTitle);
}

void
BWindow::AddChild(BView* child, BView* before)
{
	fTopView->AddChild(child, before);
}

bool
BWindow::RemoveChild(BView* child)
{
	return fTopView->RemoveChild(child);
}

int32
BWindow::CountChildren() const
{
	return fTopView->CountChildren();
}

BView*
BWindow::ChildAt(int32 index) const
{
	return fTopView->ChildAt(index);
}

BView*
BWindow::FindView(const char* name) const
{
	for (int32 i = 0; i < fTopView->CountChildren(); i++) {
		if (BView* found = fTopView->ChildAt(i)->FindView(name))
			return found;
	}
	return nullptr;
}

// Goes down from the root, at each level into the topmost unhidden child under the point, and
// returns the deepest one reached. The root itself is not reported: null means that no child was
// hit.
BView*
BWindow::FindView(BPoint point) const
{
	// The last child is on top, so it is asked first.
	BView* found = nullptr;
	for (BView* view = fTopView; view != nullptr;) {
		BView* hit = nullptr;
		for (int32 i = view->CountChildren() - 1; i >= 0; i--) {
			BView* child = view->ChildAt(i);
			if (child->fHideLevel == 0 && child->_VisibleWindowRect().Contains(point)) {
				hit = child;
				break;
			}
		}
		if (hit == nullptr)
			break;
		found = hit;
		view = hit;
	}
	return found;
}

// Giving up the focus has an effect only for the view that holds it, so a late call from another
// view leaves the current focus alone. The preferred handler is kept equal to fFocus because
// DispatchMessage uses it to recognise keys for the focus.
void
BWindow::_SetFocus(BView* view, bool focus)
{
	if (!focus) {
		if (fFocus == view) {
			fFocus = nullptr;
			SetPreferredHandler(nullptr);
		}
		return;
	}
	if (fFocus == view)
		return;
	// The view that loses the focus hears of it through its own hook while
	// it still holds it, so the hook can tell a change and redraw its mark.
	if (BView* previous = fFocus)
		previous->MakeFocus(false);
	fFocus = view;
	SetPreferredHandler(view);
}

// Clears each plain pointer to the view that the window keeps, which would otherwise dangle once
// the view is deleted. The focus is dropped without calling MakeFocus.
void
BWindow::_ViewDetached(BView* view)
{
	if (fFocus == view)
		_SetFocus(view, false);
	if (fMouseView == view)
		fMouseView = nullptr;
	if (fCaptureView == view)
		fCaptureView = nullptr;
	if (fKeyMenuBar == view)
		fKeyMenuBar = nullptr;
	if (fDefaultButton == view)
		fDefaultButton = nullptr;
}

void
BWindow::_CaptureMouse(BView* view)
{
	fCaptureView = view;
	fCaptureInside = true;
}

void
BWindow::_Invalidate(BRect windowRect)
{
	fDirty.Include(windowRect & Bounds());
	_RequestUpdate();
}

void
BWindow::_RequestUpdate()
{
	// From the window's own thread the end of this turn draws; from another
	// thread (holding the lock) a message makes sure a turn comes.
	if (!IsRunning() || find_thread() == Thread() || fUpdatePosted)
		return;
	fUpdatePosted = true;
	PostMessage(kMsgUpdate);
}

void
BWindow::UpdateIfNeeded()
{
	_DrawDirty();
}

void
BWindow::EnableUpdates()
{
	// Disabling nests; the call that brings the count to 0 asks for an update, and surplus calls
	// do nothing.
	if (fUpdatesDisabled > 0 && --fUpdatesDisabled == 0 && !fDirty.IsEmpty())
		_RequestUpdate();
}

// The end of a turn. Drawing comes first and done is raised after it, so a thread returning from
// Sync finds its earlier changes drawn. One pass can release several waiters: with seen at 4,
// serials 3 and 4 both go.
void
BWindow::QueueDrained()
{
	_DrawDirty();
	std::lock_guard<std::mutex> lock(fSync->lock);
	if (fSync->done != fSync->seen) {
		fSync->done = fSync->seen;
		fSync->condition.notify_all();
	}
}

status_t
BWindow::Sync(bigtime_t timeout)
{
	if (!IsRunning())
		return B_OK;
	// The window's own thread draws directly; waiting here would block the loop that has to
	// answer.
	if (find_thread() == Thread()) {
		UpdateIfNeeded();
		return B_OK;
	}
	// The window may quit and be deleted while we wait: keep the state.
	std::shared_ptr<SyncState> sync = fSync;
	uint64 serial;
	{
		std::lock_guard<std::mutex> lock(sync->lock);
		serial = ++sync->posted;
	}
	BMessage message(kMsgSync);
	message.AddInt64("serial", int64(serial));
	if (PostMessage(&message) != B_OK)
		return B_BAD_PORT_ID;
	std::unique_lock<std::mutex> lock(sync->lock);
	bool done = sync->condition.wait_for(
	    lock, std::chrono::microseconds(timeout), [&] { return sync->done >= serial; });
	return done ? B_OK : B_TIMED_OUT;
}

void
BWindow::_DrawDirty()
{
	// Returning here leaves fDirty as it is, so the area is still drawn once the window is shown
	// or updates are enabled. fDrawing stops a Draw hook that calls UpdateIfNeeded from entering
	// again and locking the buffer twice.
	if (fDirty.IsEmpty() || IsHidden() || fUpdatesDisabled > 0 || fDrawing || fBuffer == nullptr
	    || fBuffer->Width() == 0 || fBuffer->Height() == 0)
		return;
	// Emptied before drawing, so that what a Draw hook invalidates is kept for a later pass
	// instead of being wiped afterwards.
	BRegion dirty = fDirty;
	fDirty.MakeEmpty();
	dirty.IntersectWith(Bounds());
	if (dirty.IsEmpty())
		return;
	{
		// The display server's thread may be presenting from the buffer.
		std::lock_guard<std::mutex> lock(fBuffer->Lock());
		Painter painter(
		    fBuffer->Pixels(), fBuffer->Width(), fBuffer->Height(), fBuffer->Width() * 4);
		painter.SetScale(fScale);
		fDrawing = true;
		_DrawView(fTopView, painter, dirty, fTopView->_WindowOffset(), fTopView->_WindowBounds());
		fDrawing = false;
	}
	// Called after the buffer lock is released.
	_Present(dirty);
}

// Draws a view, then its children over it, then DrawAfterChildren. The offset is the view's origin
// in window coordinates; visible is its part of the window after clipping by its parents. A hidden
// view, or one the dirty region misses, is skipped with its whole subtree.
void
BWindow::_DrawView(
    BView* view, Painter& painter, const BRegion& dirty, BPoint offset, BRect visible)
{
	if (view->fHideLevel > 0)
		return;
	if (!visible.IsValid() || !dirty.Intersects(visible))
		return;
	BRegion clip = dirty;
	clip.IntersectWith(visible);
	BRect update = clip.Frame().OffsetByCopy(-offset.x, -offset.y);
	// A child with a colour of its own fills its whole part before it
	// draws, so whatever the view would paint there is lost work: a list
	// that changes would otherwise be filled once for each view above it.
	BRegion own = clip;
	for (int32 i = 0; i < view->CountChildren() && !own.IsEmpty(); i++) {
		BView* child = view->ChildAt(i);
		if (child->fHideLevel > 0 || child->ViewColor() == B_TRANSPARENT_COLOR)
			continue;
		BPoint childOffset = offset + child->ConvertToParent(BPoint(0, 0));
		// The offset already includes the child's scrolling, which the bounds cancel: a child at
		// 20 scrolled by 5 has its origin at 15 and bounds starting at 5, so its edge is at 20.
		own.Exclude(child->Bounds().OffsetByCopy(childOffset.x, childOffset.y) & visible);
	}
	std::vector<BRect> bufferClip = _BufferRects(clip.Rects());
	// A view whose dirty part is covered by coloured children gets neither the fill nor Draw.
	if (!own.IsEmpty()) {
		painter.SetOrigin(offset);
		painter.SetClipRects(_BufferRects(own.Rects()));
		if (view->ViewColor() != B_TRANSPARENT_COLOR) {
			painter.SetDrawingMode(B_OP_COPY);
			painter.SetHighColor(view->ViewColor());
			painter.FillRect(view->Bounds());
		}
		if (view->Flags() & B_WILL_DRAW) {
			view->_BeginDraw(&painter);
			view->Draw(own.Frame().OffsetByCopy(-offset.x, -offset.y));
			view->_EndDraw();
		}
	}
	// Each child's place follows from its parent's, instead of walking up
	// from every child again.
	for (int32 i = 0; i < view->CountChildren(); i++) {
		BView* child = view->ChildAt(i);
		BPoint childOffset = offset + child->ConvertToParent(BPoint(0, 0));
		BRect childVisible = child->Bounds().OffsetByCopy(childOffset.x, childOffset.y) & visible;
		_DrawView(child, painter, dirty, childOffset, childVisible);
	}
	if ((view->Flags() & (B_WILL_DRAW | B_DRAW_ON_CHILDREN))
	    == (B_WILL_DRAW | B_DRAW_ON_CHILDREN)) {
		painter.SetOrigin(offset);
		// The full clip again, children included, because this pass paints over them.
		painter.SetClipRects(bufferClip);
		view->_BeginDraw(&painter);
		view->DrawAfterChildren(update);
		view->_EndDraw();
	}
}

void
BWindow::_Present(const BRegion& region)
{
	if (fSurface == 0)
		return;
	DisplayServer::Default()->Present(fSurface, fBuffer, _BufferRects(region.Rects()));
}

bigtime_t
BWindow::_Now() const
{
	return fClock ? fClock() : system_time();
}

void
BWindow::SetClock(Clock clock)
{
	// The old deadline was read from another clock, so a running pulse is counted afresh.
	fClock = std::move(clock);
	if (fPulseViews > 0)
		fNextPulse = _Now() + fPulseRate;
}

void
BWindow::ClockChanged()
{
	// A message, not a bare wake-up, so that a Sync posted after this call
	// sees the pulses it caused.
	PostMessage(kMsgClockChanged);
}

void
BWindow::SetPulseRate(bigtime_t rate)
{
	fPulseRate = std::max<bigtime_t>(rate, 0);
	// The infinite value stands for no pulse. The wake-up makes the loop ask NextTimedEvent again
	// instead of sleeping on the old deadline.
	fNextPulse = fPulseViews > 0 && fPulseRate > 0 ? _Now() + fPulseRate : B_INFINITE_TIMEOUT;
	WakeUp();
}

// The first pulsed view starts the period and the last one to go stops it; views added in between
// join the running beat.
void
BWindow::_PulseViewsChanged(int32 delta)
{
	int32 before = fPulseViews;
	fPulseViews = std::max(fPulseViews + delta, 0);
	if (before == 0 && fPulseViews > 0 && fPulseRate > 0)
		fNextPulse = _Now() + fPulseRate;
	else if (fPulseViews == 0)
		fNextPulse = B_INFINITE_TIMEOUT;
	if ((before == 0) != (fPulseViews == 0))
		WakeUp();
}

bigtime_t
BWindow::NextTimedEvent()
{
	if (fPulseViews == 0 || fNextPulse == B_INFINITE_TIMEOUT)
		return B_INFINITE_TIMEOUT;
	if (!fClock)
		return fNextPulse;
	// The loop sleeps on system time, so a deadline from a set clock is carried over as a
	// distance: next pulse 400, clock 100 and system time 9000 give 9300. An overdue pulse gives
	// the present moment.
	bigtime_t remaining = std::max<bigtime_t>(fNextPulse - _Now(), 0);
	return system_time() + remaining;
}

void
BWindow::DispatchTimedEvents(bigtime_t)
{
	_DispatchDuePulses();
}

void
BWindow::_DispatchDuePulses()
{
	bigtime_t now = _Now();
	if (fPulseViews == 0 || fNextPulse == B_INFINITE_TIMEOUT || now < fNextPulse)
		return;
	_Pulse(fTopView);
	// A Pulse hook may have stopped the pulse; adding the rate to the infinite value would
	// overflow.
	if (fNextPulse == B_INFINITE_TIMEOUT)
		return;
	// A late pulse is not made up for with a burst.
	fNextPulse += fPulseRate;
	// With a rate of 500, a deadline of 1000 and now at 2300, the sum 1500 is already past, so the
	// next pulse is set to 2800.
	if (fNextPulse <= now)
		fNextPulse = now + fPulseRate;
}

void
BWindow::_Pulse(BView* view)
{
	if (view->Flags() & B_PULSE_NEEDED)
		view->Pulse();
	for (int32 i = 0; i < view->CountChildren(); i++)
		_Pulse(view->ChildAt(i));
}

void
BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message)
{
	AddShortcut(key, modifiers, message, nullptr);
}

// Takes ownership of the message: its contents are copied and the object is deleted on return. An
// entry with the same key and modifiers is replaced, so each combination occurs once. Null adds
// nothing and leaves an existing entry in place.
void
BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
	std::unique_ptr<BMessage> owned(message);
	if (owned == nullptr)
		return;
	RemoveShortcut(key, modifiers);
	auto shortcut = std::make_unique<Shortcut>();
	shortcut->key = LowerKey(key);
	shortcut->modifiers = modifiers & kShortcutModifiers;
	shortcut->message = *owned;
	shortcut->target = target != nullptr && target != this ? target->Token() : kTargetWindow;
	fShortcuts.push_back(std::move(shortcut));
}

void
BWindow::RemoveShortcut(uint32 key, uint32 modifiers)
{
	key = LowerKey(key);
	modifiers &= kShortcutModifiers;
	std::erase_if(fShortcuts, [&](const std::unique_ptr<Shortcut>& s) {
		return s->key == key && s->modifiers == modifiers;
	});
}

bool
BWindow::HasShortcut(uint32 key, uint32 modifiers) const
{
	return _FindShortcut(key, modifiers) != nullptr;
}

const BWindow::Shortcut*
BWindow::_FindShortcut(uint32 key, uint32 modifiers) const
{
	key = LowerKey(key);
	modifiers &= kShortcutModifiers;
	for (const auto& shortcut : fShortcuts) {
		if (shortcut->key == key && shortcut->modifiers == modifiers)
			return shortcut.get();
	}
	return nullptr;
}

// Returns true when the key is taken, even if nothing comes of it. The key menu bar is asked
// before the table. A table hit is posted rather than called, so the target gets it in a later
// dispatch.
bool
BWindow::HandleShortcut(uint32 key, uint32 modifiers)
{
	if (fKeyMenuBar != nullptr && fKeyMenuBar->ShortcutKey(key, modifiers))
		return true;
	const Shortcut* shortcut = _FindShortcut(key, modifiers);
	if (shortcut == nullptr)
		return false;
	BHandler* target = this;
	if (shortcut->target == kTargetFocus)
		target = fFocus;
	else if (shortcut->target != kTargetWindow)
		target = BHandler::ForToken(shortcut->target);
	// A target that has gone, or no focus for an editing command: taken,
	// and nothing happens.
	if (target == nullptr || target->Looper() != this)
		return true;
	BMessage message = shortcut->message;
	PostMessage(&message, target);
	return true;
}
