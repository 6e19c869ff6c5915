// The real screen on X, through the X library alone: one X window per kit
// window, the buffer put on it with XPutImage (from the window's thread for
// small presents), input translated to the platform's key bytes, raw key
// codes, modifiers, buttons and clicks, typed text through the input
// method, the clipboard and primary selection, dropped files, and what the
// window manager is told (looks, owner, icon, startup notification). The
// thread waits in poll on the connection and a counter Wake adds to.
//
// The kit's buffers are 32-bit RGB: a screen whose visual takes other
// pixels is not opened here, and the display server falls back to SDL.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <server/DisplayBackend.h>
#include <server/XDirectPresenter.h>
#include <server/XModifierState.h>
#include <support/FileDescriptor.h>

typedef struct _XDisplay Display;
typedef struct _XIC* XIC;
union _XEvent;
class XDropTarget;
class XInputMethod;
class XSelection;

class XlibBackend : public DisplayBackend {
public:
	XlibBackend();
	~XlibBackend() override;

	status_t Open(DisplayEventSink* sink) override;
	void Close() override;
	BRect ScreenFrame() const override { return fScreen; }
	int32 Scale() const override { return fScale; }
	std::string ErrorText() const override { return fError; }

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
	void SetTextInputRect(int32 surface, BRect rect) override { }
	void SetIcons(const std::vector<IconImage>& icons) override;
	void SetActivation(const LaunchActivation& activation) override;
	void CompleteStartup() override;
	BRect WorkArea() const override;
	CaretBlinking Blinking() const override { return fBlinking; }
	void WaitForEvents() override;
	void Wake() override;

	// How long a read of another program's selection waits for it.
	void SetSelectionTimeout(bigtime_t timeout);

private:
	struct Window {
		unsigned long window = 0;
		XIC context = nullptr;
		SurfaceLayout layout;
		// What we asked for last, so the echo of our own change is not
		// reported back as the user's.
		int32 width = 0;
		int32 height = 0;
		int32 x = 0;
		int32 y = 0;
	};

	// The last press, to count double and triple clicks.
	struct Press {
		uint32 button = 0;
		unsigned long time = 0;
		int32 x = 0;
		int32 y = 0;
		int32 clicks = 0;
	};

	bool _HasBufferVisual() const;
	BRect _PrimaryMonitor() const;
	unsigned long _Atom(const char* name) const;
	Window* _Find(int32 surface);
	Window* _FindWindow(unsigned long window, int32* surface);
	void _SetLooks(const Window& window);
	void _SetSizeHints(const Window& window);
	void _SetTitle(const Window& window);
	std::string _TakeStartupId(const Window& window);
	bool _IsIconic(const Window& window) const;
	// Handles what the connection has queued; false when there was nothing.
	bool _HandleQueued();
	void _Handle(_XEvent& event);
	void _HandleButton(const _XEvent& event, int32 surface);
	void _HandleMotion(const _XEvent& event, int32 surface);
	void _HandleKey(_XEvent& event, int32 surface, Window& window);
	void _HandleModifierKey(const _XEvent& event, unsigned long keysym, int32 surface);
	void _HandleConfigure(const _XEvent& event, int32 surface, Window& window);
	void _HandleFocus(const _XEvent& event, int32 surface, Window& window);
	void _HandleClientMessage(const _XEvent& event, int32 surface, Window& window);
	void _RefreshHeldModifiers();
	void _Send(DisplayEvent& event);

	Display* fDisplay = nullptr;
	DisplayEventSink* fSink = nullptr;
	FileDescriptor fWakeFd;
	std::string fError;
	BRect fScreen;
	int32 fScale = 1;
	CaretBlinking fBlinking;
	unsigned long fRoot = 0;
	std::map<int32, Window> fWindows;
	std::map<unsigned long, int32> fSurfaceForWindow;
	std::unique_ptr<XInputMethod> fInput;
	std::unique_ptr<XSelection> fSelection;
	std::unique_ptr<XDropTarget> fDrop;
	XModifierState fModifiers;
	uint32 fButtons = 0;
	Press fLastPress;
	// The key pressed last with Alt for the menus, whose text is not typed.
	char fAltKey = 0;
	std::vector<IconImage> fIcons;
	LaunchActivation fActivation;
	XDirectPresenter fDirect { [this] { Wake(); } };
};
