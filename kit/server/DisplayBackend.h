// The small interface between the display server and a screen: surfaces
// that show pixels the kit hands over, input, the clipboard and the screen
// size. The kit owns window buffers and damage; a back end keeps a copy of
// what was presented so it can repaint an exposed window by itself.
//
// A back end speaks in the screen's own pixels only; the display server
// scales frames and input for high-density screens.
//
// Every call but Wake and PresentDirect comes from the display server's
// thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <app/LaunchWire.h>
#include <server/CaretBlinking.h>
#include <server/DisplayEvent.h>
#include <server/SurfaceBuffer.h>
#include <support/Rect.h>
#include <support/SupportDefs.h>

enum class SurfaceLook {
	Titled,
	Modal,
	Floating,
	// No border, above the others, no task-bar entry: pop-up menus.
	Popup,
};

struct SurfaceLayout {
	int32 token = 0;
	// The content area on the screen, edges inclusive.
	BRect frame;
	std::string title;
	SurfaceLook look = SurfaceLook::Titled;
	bool resizable = true;
	bool closable = true;
	bool avoidFocus = false;
	// The surface this one belongs to (an alert's or a panel's window),
	// which the window manager keeps it above; 0 for none.
	int32 owner = 0;
};

// One size of the application's icon: width x height pixels, 0xAARRGGBB,
// rows packed.
struct IconImage {
	int32 width = 0;
	int32 height = 0;
	std::vector<uint32> pixels;
};

// One present: the dirty rectangles of a window's buffer, inside it, in
// its pixels. The back end reads them from the buffer, holding its lock.
struct PresentRequest {
	int32 surface = 0;
	std::shared_ptr<const SurfaceBuffer> buffer;
	std::vector<BRect> rects;
};

class DisplayBackend {
public:
	virtual ~DisplayBackend() = default;

	// Opens the screen; events go to sink from then on.
	virtual status_t Open(DisplayEventSink* sink) = 0;
	virtual void Close() = 0;
	virtual BRect ScreenFrame() const = 0;
	// The whole factor the screen asks the interface to be drawn at (1..3),
	// known once Open succeeded.
	virtual int32 Scale() const = 0;

	virtual status_t CreateSurface(const SurfaceLayout& layout) = 0;
	virtual void DestroySurface(int32 surface) = 0;
	virtual void SetSurfaceVisible(int32 surface, bool visible) = 0;
	virtual void SetSurfaceFrame(int32 surface, BRect frame) = 0;
	virtual void SetSurfaceTitle(int32 surface, const std::string& title) = 0;
	virtual void ActivateSurface(int32 surface) = 0;
	virtual void Present(const PresentRequest& request) = 0;
	// From a window's thread, while the server's thread runs no request and
	// none is queued: shows a small present at once, so that a blinking
	// caret wakes no other thread. False when the back end cannot, and the
	// present goes through the server's thread.
	virtual bool PresentDirect(const PresentRequest& request) { return false; }

	virtual status_t SetClipboardText(const std::string& text) = 0;
	virtual status_t GetClipboardText(std::string* text) = 0;
	// The primary selection: the text last selected, pasted by a middle click.
	virtual status_t SetPrimarySelectionText(const std::string& text) = 0;
	virtual status_t GetPrimarySelectionText(std::string* text) = 0;
	// Where the input method shows its candidates, in the surface's pixels.
	virtual void SetTextInputRect(int32 surface, BRect rect) = 0;

	// What a window manager is told; a screen without one ignores them.
	// The icon of every surface, those there and those to come.
	virtual void SetIcons(const std::vector<IconImage>& icons) { }
	// The launcher's activation for the next surface shown or activated,
	// which then takes the focus and ends the launch's startup notification.
	virtual void SetActivation(const LaunchActivation& activation) { }
	// Ends the startup notification of an activation no surface used.
	virtual void CompleteStartup() { }
	// The part of the screen that panels and docks leave to windows.
	virtual BRect WorkArea() const { return ScreenFrame(); }
	// What the desktop asks of carets, known once a surface exists.
	virtual CaretBlinking Blinking() const { return CaretBlinking(); }

	// Why Open failed, for the user; empty when it says nothing more.
	virtual std::string ErrorText() const { return std::string(); }

	// Blocks until something happened (input, or Wake) and hands the input
	// to the sink. It never spins.
	virtual void WaitForEvents() = 0;
	// From any thread: makes WaitForEvents return soon.
	virtual void Wake() = 0;
};
