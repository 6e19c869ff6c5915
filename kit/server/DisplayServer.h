// The one connection to the screen. It runs a thread of its own in which
// every call to the back end happens; windows hand it requests (create a
// surface, present dirty rectangles, ...) through a queue, and it turns the
// back end's input into messages posted to the windows by token, so a
// window that has gone is never touched.
//
// The back end is chosen once: Connect() for the real screen (SDL2), or
// ConnectHeadless() by a test before its first window. A window shown
// while nothing is connected tries Connect() and runs without a surface
// when that fails.
//
// Windows speak in logical pixels. On a high-density screen each surface
// has Scale() screen pixels per logical pixel: the server multiplies
// frames and text input rectangles on their way to the back end and
// divides input coming back; presents carry the window's buffer, which is
// in screen pixels already.
#pragma once

#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <server/DisplayBackend.h>

class HeadlessBackend;

// The window class and application id the desktop sees.
constexpr const char* kDisplayAppName = "people-zem";

class DisplayServer : private DisplayEventSink {
public:
	DisplayServer();
	~DisplayServer() override;

	DisplayServer(const DisplayServer&) = delete;
	DisplayServer& operator=(const DisplayServer&) = delete;

	// The process's server.
	static DisplayServer* Default();

	// Opens the real screen: X11 or Wayland unless SDL_VIDEODRIVER names a
	// driver. B_NO_DISPLAY when there is none (no DISPLAY or
	// WAYLAND_DISPLAY, or no screen there), B_TIMED_OUT when the screen
	// does not answer; ErrorText() says why.
	status_t Connect();
	// Starts what Connect() does in the server's thread and returns at once,
	// so that the caller's own start-up work overlaps the screen's; the
	// next Connect() waits for the outcome, within the same time limit.
	void BeginConnect();
	// Opens an in-memory screen; returns the existing one when already
	// headless, null when the real screen is connected.
	HeadlessBackend* ConnectHeadless(int32 width = 1280, int32 height = 1024);
	// Tries Connect() unless something is connected or was tried already.
	bool EnsureConnected();
	bool IsConnected() const;
	bool IsHeadless() const;
	// Closes the screen and ends the thread; surfaces are gone.
	void Disconnect();
	std::string ErrorText() const;
	// In logical pixels.
	BRect ScreenFrame() const;
	// The screen less the panels and docks, in logical pixels; the whole
	// screen when nothing is connected.
	BRect WorkArea();

	// The application's icon, in several sizes, for every surface.
	void SetIcons(const std::vector<IconImage>& icons);
	// The launcher's activation: the next surface shown or activated takes
	// the focus with it and ends the startup notification.
	void SetActivation(const LaunchActivation& activation);
	// Ends the startup notification when no surface used the activation.
	void CompleteStartup();

	// The factor for surfaces created from now on: the one SetScale forces,
	// else the one the screen asked for when it was connected, else 1.
	int32 Scale() const;
	// Forces the factor (1..kMaxDisplayScale) for surfaces created from now
	// on, for tests and screenshots; 0 returns to the screen's own.
	void SetScale(int32 scale);
	// What the desktop asks of carets, as known when the last surface was
	// created; from any thread.
	CaretBlinking Blinking() const;

	// Surfaces, named by their window's token. All return at once. The
	// frame is in logical pixels; CreateSurface returns the surface's
	// factor, by which the window's buffer is larger than its frame.
	int32 CreateSurface(const SurfaceLayout& layout);
	void DestroySurface(int32 surface);
	void SetSurfaceVisible(int32 surface, bool visible);
	void SetSurfaceFrame(int32 surface, BRect frame);
	void SetSurfaceTitle(int32 surface, const std::string& title);
	void ActivateSurface(int32 surface);
	// Shows the rectangles of the buffer (in its pixels) once the requests
	// before have gone through; the pixels are read then, under the
	// buffer's lock.
	void Present(int32 surface, std::shared_ptr<const SurfaceBuffer> buffer,
	    const std::vector<BRect>& rects);

	// The pointer over a surface as last reported, in its coordinates.
	bool GetPointer(int32 surface, BPoint* where, uint32* buttons) const;

	// The system clipboard's plain text; these wait for the server thread.
	status_t SetClipboardText(const std::string& text);
	status_t GetClipboardText(std::string* text);
	// The primary selection, which a middle click pastes. Setting returns
	// at once, as selections change often; reading waits.
	void SetPrimarySelectionText(const std::string& text);
	status_t GetPrimarySelectionText(std::string* text);

	// Where the input method of the surface shows its candidates, in the
	// window's coordinates.
	void SetTextInputRect(int32 surface, BRect rect);

	// Waits until every request and event queued before the call went
	// through. Not from the server thread.
	void Sync();

private:
	using Request = std::function<void(DisplayBackend&)>;
	struct Pointer {
		BPoint where;
		uint32 buttons = 0;
	};
	// A surface's factor, and where its top left corner is on the screen,
	// which a logical position names only to within the factor.
	struct SurfaceScale {
		int32 scale = 1;
		BPoint screenOrigin;
	};

	// The most a present shown from a window's thread may cover: a caret,
	// a few typed characters; larger ones are the server thread's work.
	static constexpr int64 kDirectPresentPixels = 64 * 64;
	// What _BeginReal answers while an opening goes on.
	static constexpr status_t kOpening = 1;

	status_t _Start(std::unique_ptr<DisplayBackend> backend, bigtime_t timeout);
	// Starts opening the real screen unless it is connected, being opened
	// or cannot be; kOpening when an opening goes on.
	status_t _BeginReal();
	// Makes the back end to try when the first cannot open; null with the
	// reason when there is none.
	using Fallback = std::function<std::unique_ptr<DisplayBackend>(std::string* error)>;
	void _BeginOpening(
	    std::unique_ptr<DisplayBackend> backend, bigtime_t timeout, Fallback fallback = nullptr);
	// In the server's thread: replaces *raw, which did not open, by the
	// fallback's back end and opens that.
	status_t _OpenFallback(const Fallback& fallback, DisplayBackend** raw);
	// Waits for the opening begun last, until its deadline.
	status_t _FinishOpening();
	// Leaves an opening that has not finished to its thread; false when
	// it has finished after all.
	bool _AbandonOpening();
	void _Run();
	// False when no screen takes requests (none, or closing).
	bool _Submit(Request request);
	void _SetWakeTarget(DisplayBackend* backend);
	void _RunRequests();
	// A small present shown from the caller's thread when nothing queued
	// or running could be overtaken by it; false when it must queue.
	bool _PresentDirect(const PresentRequest& request);
	status_t _CallAndWait(std::function<status_t(DisplayBackend&)> call);
	status_t _ReadText(status_t (DisplayBackend::*read)(std::string*), std::string* text);
	void HandleEvent(const DisplayEvent& event) override;
	void _UpdatePointer(const DisplayEvent& event);
	int32 _ScaleOf(int32 surface) const;
	BRect _ScreenFrame(int32 surface, BRect frame);
	// Files dropped on a window go to the application as B_SIMPLE_DATA
	// with their "refs".
	void _PostDrop(const DisplayEvent& event);
	DisplayEvent _ToLogical(const DisplayEvent& event);

	mutable std::mutex fLock;
	// Signalled when a batch of requests or a direct present has ended.
	std::condition_variable fCondition;
	std::unique_ptr<DisplayBackend> fBackend;
	HeadlessBackend* fHeadless = nullptr;
	std::thread fThread;
	// The outcome of an opening nobody has waited for yet.
	std::shared_future<status_t> fOpening;
	bigtime_t fOpeningDeadline = 0;
	bool fConnected = false;
	bool fTried = false;
	bool fOpenFinished = false;
	// An abandoned opening is still stuck in the system's display library.
	bool fOpenHangs = false;
	bool fQuit = false;
	std::string fError;
	// In screen pixels.
	BRect fScreenFrame;
	int32 fScreenScale = 1;
	int32 fForcedScale = 0;
	std::map<int32, SurfaceScale> fSurfaceScales;
	std::vector<Request> fRequests;
	// The server's thread is running requests it took from fRequests.
	bool fRunning = false;
	// Presents going out from windows' threads right now.
	int32 fDirectPresents = 0;
	// The back end that requests wake, while its thread runs; apart from
	// fLock, which the woken thread wants at once.
	std::mutex fWakeLock;
	DisplayBackend* fWakeTarget = nullptr;
	std::map<int32, Pointer> fPointers;
	std::vector<IconImage> fIcons;
	CaretBlinking fBlinking;
	// Activations seen, counted on the display thread.
	int64 fActivations = 0;
};
