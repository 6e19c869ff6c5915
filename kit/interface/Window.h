// A window on the screen: a looper whose thread (started by the first Show)
// routes the display's input to its views and draws them. The dispatcher
// does the framework's part first (focus on click, mouse capture, transit
// codes, key routing, Tab navigation, shortcuts) and then calls the views'
// hooks. The window owns its pixel buffer and the dirty region; once its
// queue is drained it draws the dirty region once and presents only that.
// How pixels reach the screen is the display server's business.
//
// On a high-density screen the buffer holds Scale() x Scale() pixels for
// each pixel of the window; frames, views, the dirty region and the mouse
// stay in the window's own (logical) pixels.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <app/Looper.h>
#include <interface/Region.h>
#include <server/SurfaceBuffer.h>
#include <support/Rect.h>

class BMessage;
class BView;
class Painter;

enum window_type {
	B_UNTYPED_WINDOW = 0,
	B_TITLED_WINDOW = 1,
	B_MODAL_WINDOW = 3,
	B_DOCUMENT_WINDOW = 11,
	// No border and no title: pop-up menus.
	B_BORDERED_WINDOW = 20,
	B_FLOATING_WINDOW = 21,
};

// Window flags.
enum : uint32 {
	B_NOT_MOVABLE = 0x00000001,
	B_NOT_RESIZABLE = 0x00000002,
	B_NOT_H_RESIZABLE = 0x00000004,
	B_NOT_V_RESIZABLE = 0x00000008,
	B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
	B_NOT_CLOSABLE = 0x00000020,
	B_NOT_ZOOMABLE = 0x00000040,
	B_AVOID_FRONT = 0x00000080,
	B_AVOID_FOCUS = 0x00002000,
	B_NOT_MINIMIZABLE = 0x00004000,
	B_ASYNCHRONOUS_CONTROLS = 0x00080000,
	B_QUIT_ON_WINDOW_CLOSE = 0x00100000,
};

enum : uint32 {
	B_CURRENT_WORKSPACE = 0,
	B_ALL_WORKSPACES = 0xffffffff,
};

constexpr bigtime_t kDefaultPulseRate = 500000;

class BWindow : public BLooper {
public:
	// The frame is the content area in screen coordinates. The window is
	// created hidden and locked by the calling thread; Show starts its loop.
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
	    uint32 workspace = B_CURRENT_WORKSPACE);
	~BWindow() override;

	BWindow(const BWindow&) = delete;
	BWindow& operator=(const BWindow&) = delete;

	// The loop.
	void Quit() override;
	bool QuitRequested() override { return true; }
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	void MessageReceived(BMessage* message) override;

	// Showing nests like a view's hiding: the window starts hidden once.
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const { return fShowLevel > 0; }
	void Activate(bool active = true);
	bool IsActive() const { return fActive; }
	// The window this one belongs to (an alert's, a panel's): the window
	// manager keeps it above its owner, and the first Show places it over
	// the owner. Call before Show, holding the owner's lock or in its thread.
	void SetOwner(const BWindow* owner);
	int32 OwnerToken() const { return fOwnerToken; }

	// Hooks.
	virtual void WindowActivated(bool active) { }
	virtual void FrameMoved(BPoint newPosition) { }
	virtual void FrameResized(float newWidth, float newHeight) { }
	// Called by the menus before any of the window's menus opens, and after.
	virtual void MenusBeginning() { }
	virtual void MenusEnded() { }
	// A key that no view took: the focus view and its parents handed it up
	// (or nothing had the focus). Escape here can mean Cancel.
	virtual void UnhandledKeyDown(const char* bytes, int32 numBytes) { }

	// Geometry.
	BRect Frame() const { return fFrame; }
	BRect Bounds() const { return fFrame.OffsetToCopy(0, 0); }
	void MoveTo(BPoint where);
	void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dx, float dy);
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);

	void SetTitle(const char* title);
	const char* Title() const { return fTitle.c_str(); }
	window_type Type() const { return fType; }
	uint32 Flags() const { return fFlags; }
	uint32 Workspaces() const { return fWorkspaces; }

	// Views. The window's own top view holds them; it fills the window and
	// follows its size.
	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	// Searches the whole tree.
	BView* FindView(const char* name) const;
	// The deepest shown view under a point in window coordinates.
	BView* FindView(BPoint point) const;
	BView* CurrentFocus() const { return fFocus; }
	BView* LastMouseMovedView() const { return fMouseView; }

	// Pulses reach every view with B_PULSE_NEEDED; no timer runs while no
	// view asks for them.
	void SetPulseRate(bigtime_t rate);
	bigtime_t PulseRate() const { return fPulseRate; }
	// Tests drive pulses with a clock of their own, then call ClockChanged.
	using Clock = std::function<bigtime_t()>;
	void SetClock(Clock clock);
	void ClockChanged();

	// Command-key shortcuts. The key is compared without case; modifiers
	// name what must be held besides B_COMMAND_KEY. A null target means the
	// window. The window takes the message.
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message);
	void AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target);
	void RemoveShortcut(uint32 key, uint32 modifiers);
	bool HasShortcut(uint32 key, uint32 modifiers) const;
	// The view (a menu bar) that is offered command keys first, through
	// BWindow::HandleShortcut; null for none.
	void SetKeyMenuBar(BView* menuBar) { fKeyMenuBar = menuBar; }
	BView* KeyMenuBar() const { return fKeyMenuBar; }
	// Enter goes to this view's KeyDown when set (a default button).
	void SetDefaultButton(BView* button) { fDefaultButton = button; }
	BView* DefaultButton() const { return fDefaultButton; }

	// Buffer pixels per window pixel on each axis; the display server's
	// factor from the first Show on, 1 before and without a screen.
	int32 Scale() const { return fScale; }

	// Where the input method shows its candidates: the caret of the text
	// being edited, in the view's coordinates. The focus view calls it when
	// it gains the focus and whenever its caret moves.
	void SetTextInputRect(const BView* view, BRect rect);

	// Draws what is dirty now instead of at the end of the loop's turn.
	void UpdateIfNeeded();
	bool NeedsUpdate() const { return !fDirty.IsEmpty(); }
	void DisableUpdates() { fUpdatesDisabled++; }
	void EnableUpdates();

	// Waits until the loop has handled everything posted before the call
	// and drawn. Not from the window's own thread. B_TIMED_OUT after timeout.
	status_t Sync(bigtime_t timeout = 5000000);

	// Focus bookkeeping; views call it through MakeFocus.
	void _SetFocus(BView* view, bool focus);
	// Invalidate bookkeeping, in window coordinates.
	void _Invalidate(BRect windowRect);
	// A view started or stopped asking for pulses.
	void _PulseViewsChanged(int32 delta);
	void _ViewDetached(BView* view);
	// The view keeps the pointer until every button is up.
	void _CaptureMouse(BView* view);
	// The view being drawn, so nested drawing calls can be refused.
	bool _IsDrawing() const { return fDrawing; }
	// The server's token for this window's surface (0 without one); safe
	// from any thread.
	int32 _SurfaceToken() const { return fSurface; }
	BView* _TopView() const { return fTopView; }
	bool _HasSurface() const { return fSurface != 0; }

protected:
	// Offers a command key to the key menu bar and then the shortcut table;
	// true when something took it.
	virtual bool HandleShortcut(uint32 key, uint32 modifiers);

	bigtime_t NextTimedEvent() override;
	void DispatchTimedEvents(bigtime_t now) override;
	void QueueDrained() override;

private:
	struct Shortcut;
	// Who changed the size: a size from the display is not sent back to it.
	enum class SizeSource { kProgram, kDisplay };
	enum class NavigationDirection { kForward, kBackward };

	bigtime_t _Now() const;
	void _CreateSurface();
	// The first Show's place: over the owner, and inside the work area.
	void _PlaceForShow();
	void _ResizeBuffer(float width, float height, SizeSource source);
	void _AllocateBuffer();
	std::vector<BRect> _BufferRects(const std::vector<BRect>& windowRects) const;
	void _SendTextInputRect();
	void _DrawDirty();
	// offset and visible: the view's origin and what of it shows, in window
	// coordinates.
	void _DrawView(
	    BView* view, Painter& painter, const BRegion& dirty, BPoint offset, BRect visible);
	void _Present(const BRegion& region);
	void _Pulse(BView* view);
	void _DispatchDuePulses();
	void _RequestUpdate();
	void _AddDefaultShortcuts();
	const Shortcut* _FindShortcut(uint32 key, uint32 modifiers) const;

	// Input routing, before the views' hooks.
	void _MouseDown(BMessage* message);
	void _MouseMoved(BMessage* message);
	void _MouseUp(BMessage* message);
	void _UpdateHover(BPoint where);
	void _SendPointerEvents(BView* view, uint32 what, BPoint where, const BView* skip);
	void _KeyDown(BMessage* message);
	// F10 and Alt with a letter for the key menu bar; true when taken.
	bool _MenuKey(BMessage* message, const std::string& bytes, uint32 modifiers);
	void _KeyUp(BMessage* message);
	void _ModifiersChanged(BMessage* message);
	void _Navigate(NavigationDirection direction);
	void _Activated(BView* view, bool active);
	void _DeliverToView(BMessage* message, BView* view);

	std::string fTitle;
	BRect fFrame;
	window_type fType;
	uint32 fFlags;
	uint32 fWorkspaces;
	int32 fShowLevel = 1;
	bool fActive = false;
	bool fStarted = false;
	// Atomic: other threads (tests, the application) ask for the token.
	std::atomic<int32> fSurface { 0 };
	int32 fOwnerToken = 0;
	BRect fOwnerFrame;

	BView* fTopView = nullptr;
	BView* fFocus = nullptr;
	BView* fMouseView = nullptr;
	BView* fKeyMenuBar = nullptr;
	BView* fDefaultButton = nullptr;
	BView* fCaptureView = nullptr;
	bool fCaptureInside = false;
	bool fUpdatePosted = false;

	// Shared with the display server's thread, which presents from it.
	std::shared_ptr<SurfaceBuffer> fBuffer;
	int32 fScale = 1;
	BRect fTextInputRect;
	BRegion fDirty;
	bool fDrawing = false;
	int32 fUpdatesDisabled = 0;
	float fMinWidth = 0;
	float fMaxWidth = 32768;
	float fMinHeight = 0;
	float fMaxHeight = 32768;

	bigtime_t fPulseRate = kDefaultPulseRate;
	bigtime_t fNextPulse = B_INFINITE_TIMEOUT;
	int32 fPulseViews = 0;
	Clock fClock;

	std::vector<std::unique_ptr<Shortcut>> fShortcuts;

	// Shared with the threads waiting in Sync, so a window deleted while
	// they wait never takes their lock and condition with it.
	struct SyncState;
	std::shared_ptr<SyncState> fSync;
};
