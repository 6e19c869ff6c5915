// What an X window manager is told about a window beyond what the back end
// sets as it creates it:
// whose window it belongs to (WM_TRANSIENT_FOR), the application's icon
// (_NET_WM_ICON), the launcher's startup id and the activation it allows,
// and the end of the startup notification; and what the desktop's settings
// manager publishes. It writes properties, sends client messages and reads
// the settings; which window gets what is the back end's business.
#pragma once

#include <string>
#include <vector>

#include <server/DisplayBackend.h>

class XWindowHints {
public:
	// Invalid: every call does nothing.
	XWindowHints() = default;
	// A window of an open display (a Display*), reached through the X
	// library the process has loaded.
	XWindowHints(void* display, unsigned long window);

	bool IsValid() const { return fDisplay != nullptr; }
	// An invalid owner: the window belongs to none. A window left
	// transient for the root window would stay above every other window
	// of the program.
	void SetTransientFor(const XWindowHints& owner) const;
	void SetIcons(const std::vector<IconImage>& icons) const;
	void SetStartupId(const std::string& startupId) const;
	// Asks the window manager for the focus with the launch's time, or
	// takes the focus directly when no window manager runs.
	void RequestActivation(const std::string& startupId) const;
	// The "remove" message that ends the launcher's startup notification.
	void CompleteStartup(const std::string& startupId) const;
	// The desktop's settings as its XSETTINGS manager publishes them, for
	// XSettings::Parse; empty when no manager runs.
	std::string DesktopSettings() const;

	// The time a startup id carries after "_TIME", 0 for none.
	static unsigned long TimeOfStartupId(const std::string& startupId);
	// The startup notification message as sent, quoting included.
	static std::string RemoveMessage(const std::string& startupId);

private:
	static constexpr long kMaxDesktopSettings = 1 << 20;

	bool _HasWindowManager() const;

	void* fDisplay = nullptr;
	unsigned long fWindow = 0;
};
