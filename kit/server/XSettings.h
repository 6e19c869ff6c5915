// The desktop's settings as an XSETTINGS manager (the settings daemon of
// GNOME, Xfce, MATE and others) publishes them on the X server: a list of
// named integers, strings and colours. Only what the kit follows is read
// out; the bytes come from another program and are checked throughout.
#pragma once

#include <map>
#include <optional>
#include <string>

#include <server/CaretBlinking.h>
#include <support/SupportDefs.h>

class XSettings {
public:
	// The settings of a _XSETTINGS_SETTINGS property; empty when the bytes
	// are not a whole, well-formed list.
	static XSettings Parse(const std::string& bytes);

	bool IsEmpty() const { return fIntegers.empty() && fStrings.empty(); }
	std::optional<int32> Integer(const std::string& name) const;
	std::optional<std::string> String(const std::string& name) const;

	// What Net/CursorBlink and Gtk/CursorBlinkTimeout say, the defaults
	// where they are missing or make no sense.
	CaretBlinking Blinking() const;

private:
	std::map<std::string, int32> fIntegers;
	std::map<std::string, std::string> fStrings;
};
