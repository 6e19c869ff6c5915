// A screen in memory for tests and screenshots: surfaces are pixel arrays
// that keep what was presented, input is injected by the test, and every
// present is logged. Injected events reach the windows' queues before the
// Inject call returns; presents arrive through the display server's queue,
// so a test calls DisplayServer::Sync() (after the window's Sync) before it
// reads pixels.
//
// Like a real screen it speaks in its own pixels: on a scaled screen the
// surfaces, their frames and the points injected are in screen pixels.
// Its factor is 1, or what ZEM_HEADLESS_SCALE says (for test runs only).
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <server/DisplayBackend.h>

class HeadlessBackend : public DisplayBackend {
public:
	HeadlessBackend(int32 width, int32 height);

	status_t Open(DisplayEventSink* sink) override;
	void Close() override;
	BRect ScreenFrame() const override;
	int32 Scale() const override { return fScale; }

	status_t CreateSurface(const SurfaceLayout& layout) override;
	void DestroySurface(int32 surface) override;
	void SetSurfaceVisible(int32 surface, bool visible) override;
	void SetSurfaceFrame(int32 surface, BRect frame) override;
	void SetSurfaceTitle(int32 surface, const std::string& title) override;
	void ActivateSurface(int32 surface) override;
	void Present(const PresentRequest& request) override;
	// As a real screen may: shown at once from the window's thread.
	bool PresentDirect(const PresentRequest& request) override;
	status_t SetClipboardText(const std::string& text) override;
	status_t GetClipboardText(std::string* text) override;
	status_t SetPrimarySelectionText(const std::string& text) override;
	status_t GetPrimarySelectionText(std::string* text) override;
	void SetTextInputRect(int32 surface, BRect rect) override;
	void WaitForEvents() override;
	void Wake() override;
	void SetIcons(const std::vector<IconImage>& icons) override;
	void SetActivation(const LaunchActivation& activation) override;
	void CompleteStartup() override;
	BRect WorkArea() const override;
	CaretBlinking Blinking() const override;

	// Input, in the surface's coordinates. The button state is kept, so a
	// move after a down is a drag.
	void InjectMouseDown(
	    int32 surface, BPoint where, uint32 buttons = 1, int32 clicks = 1, uint32 modifiers = 0);
	void InjectMouseMoved(int32 surface, BPoint where);
	void InjectMouseUp(int32 surface, BPoint where);
	void InjectMouseExited(int32 surface);
	void InjectWheel(int32 surface, float deltaX, float deltaY);
	// A key press and release with the bytes it types (a key byte such as
	// B_TAB, or UTF-8 text) and the modifiers held.
	void InjectKey(int32 surface, const std::string& bytes, uint32 modifiers = 0, int32 key = 0);
	void InjectKeyDown(
	    int32 surface, const std::string& bytes, uint32 modifiers = 0, int32 key = 0);
	// A modifier key went down or up, leaving modifiers held.
	void InjectModifiers(int32 surface, uint32 modifiers);
	void InjectKeyUp(int32 surface, const std::string& bytes, uint32 modifiers = 0, int32 key = 0);
	// Composition text with the input method's cursor or selection in characters.
	void InjectTextEditing(int32 surface, const std::string& text, int32 start, int32 length);
	void InjectClose(int32 surface);
	void InjectActivated(int32 surface, bool active);
	// The user resized or moved the surface.
	void InjectResize(int32 surface, float width, float height);
	void InjectMove(int32 surface, BPoint where);
	// Files dropped on the surface, as the real screen's file drop.
	void InjectDrop(int32 surface, const std::vector<std::string>& paths);

	// What the screen shows.
	bool HasSurface(int32 surface) const;
	bool IsVisible(int32 surface) const;
	BRect SurfaceFrame(int32 surface) const;
	std::string SurfaceTitle(int32 surface) const;
	SurfaceLayout Layout(int32 surface) const;
	int32 ActiveSurface() const;
	// The last text input rectangle set for the surface; invalid for none.
	BRect TextInputRect(int32 surface) const;
	// 0 outside the surface; 0xAARRGGBB otherwise.
	uint32 PixelAt(int32 surface, int32 x, int32 y) const;
	// The surface's pixels, rows packed; width and height set.
	std::vector<uint32> Pixels(int32 surface, int32* width, int32* height) const;
	status_t WritePNG(int32 surface, const char* path) const;
	// A screen with a panel: the work area it reports, in screen pixels.
	void SetWorkArea(BRect area);
	// What the desktop asks of carets, read as surfaces are created. Here
	// carets blink for ever unless a test says otherwise.
	void SetBlinking(CaretBlinking blinking);
	std::vector<IconImage> Icons() const;
	// The activation the surface was shown or activated with last (empty
	// when none), and the startup notifications ended so far, in order.
	LaunchActivation ActivationOf(int32 surface) const;
	std::vector<std::string> CompletedStartups() const;

	// The rectangles of every present since the last ClearPresents.
	std::vector<BRect> Presented(int32 surface) const;
	int32 CountPresents(int32 surface) const;
	// Of those, the ones shown from a window's thread.
	int32 CountDirectPresents(int32 surface) const;
	void ClearPresents(int32 surface);

private:
	struct Surface {
		SurfaceLayout layout;
		bool visible = false;
		int32 width = 0;
		int32 height = 0;
		std::vector<uint32> pixels;
		std::vector<BRect> presented;
		int32 presents = 0;
		int32 directPresents = 0;
		BRect textInputRect;
		LaunchActivation activation;
	};

	// The clipboard and the primary selection, under the lock.
	status_t _Store(std::string* slot, const std::string& text);
	status_t _Load(const std::string& slot, std::string* text) const;
	void _Send(DisplayEvent event);
	// Under the lock.
	void _UseActivation(Surface& surface);
	void _SendKey(DisplayEventType type, int32 surface, const std::string& bytes, uint32 modifiers,
	    int32 key);
	static void _Reshape(Surface& surface, BRect frame);

	mutable std::mutex fLock;
	std::condition_variable fCondition;
	bool fWoken = false;
	DisplayEventSink* fSink = nullptr;
	int32 fWidth;
	int32 fHeight;
	int32 fScale;
	std::map<int32, Surface> fSurfaces;
	std::map<int32, uint32> fButtons;
	std::map<int32, BPoint> fPointer;
	int32 fActive = 0;
	std::string fClipboard;
	std::string fPrimarySelection;
	BRect fWorkArea;
	CaretBlinking fBlinking { true, 0 };
	std::vector<IconImage> fIcons;
	LaunchActivation fPendingActivation;
	std::vector<std::string> fCompletedStartups;
};
