// The real screen through SDL2: one SDL window with a software surface per
// kit window, input translated to the platform's key bytes, modifiers and
// buttons, the system clipboard. Every call runs in the display server's
// thread, as SDL wants; only Wake and PresentDirect may come from
// elsewhere. On X the thread waits on the X connection and a counter Wake
// adds to, not in SDL: an event another thread pushes into SDL's queue
// waits for the next wake-up.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include <server/DisplayBackend.h>
#include <server/XDirectPresenter.h>
#include <support/FileDescriptor.h>

struct SDL_Window;
union SDL_Event;

class SdlBackend : public DisplayBackend {
public:
	SdlBackend() = default;
	~SdlBackend() override;

	status_t Open(DisplayEventSink* sink) override;
	void Close() override;
	BRect ScreenFrame() const override { return fScreen; }
	int32 Scale() const override { return fScale; }

	status_t CreateSurface(const SurfaceLayout& layout) override;
	void DestroySurface(int32 surface) override;
	void SetSurfaceVisible(int32 surface, bool visible) override;
	void SetSurfaceFrame(int32 surface, BRect frame) override;
	void SetSurfaceTitle(int32 surface, const std::string& title) override;
	void ActivateSurface(int32 surface) override;
	void Present(const PresentRequest& request) override;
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
	CaretBlinking Blinking() const override { return fBlinking; }

	std::string ErrorText() const override { return fError; }

private:
	struct Window {
		SDL_Window* window = nullptr;
		SurfaceLayout layout;
		// What we asked for last, so the echo of our own change is not
		// reported back as the user's.
		int32 width = 0;
		int32 height = 0;
		int32 x = 0;
		int32 y = 0;
	};

	// SDL with a driver that shows windows on a real screen.
	status_t _InitVideo();
	Window* _Find(int32 surface);
	int32 _SurfaceFor(uint32 windowId) const;
	void _Handle(const SDL_Event& event);
	void _HandleWindowEvent(const SDL_Event& event);
	void _HandleButton(const SDL_Event& event);
	void _HandleKey(const SDL_Event& event);
	void _SendEditing(uint32 windowId, const char* text, int32 start, int32 length);
	void _HandleDrop(const SDL_Event& event);
	void _Send(DisplayEvent& event);
	// Whether the window may take the launch's activation.
	static bool _TakesFocus(const Window& window);
	// Waits on the X connection and fWakeFd once a window names the
	// connection; until then, and off X, SDL waits.
	void _FindXConnection(SDL_Window* window);
	bool _HandleQueued();
	void _WaitThroughSdl();

	DisplayEventSink* fSink = nullptr;
	bool fOpen = false;
	uint32 fWakeEvent = 0;
	FileDescriptor fWakeFd;
	// The X connection's descriptor, -1 until known; read by Wake from
	// any thread.
	std::atomic<int> fXConnection { -1 };
	CaretBlinking fBlinking;
	BRect fScreen;
	int32 fScale = 1;
	std::string fError;
	std::map<int32, Window> fWindows;
	std::map<uint32, int32> fSurfaceForWindow;
	uint32 fButtons = 0;
	// The files of the drop under way, sent whole once it completes.
	std::vector<std::string> fDropped;
	// The key pressed last with Alt for the menus, whose text is not typed.
	char fAltKey = 0;
	std::vector<IconImage> fIcons;
	LaunchActivation fActivation;
	XDirectPresenter fDirect { [this] { Wake(); } };
};
