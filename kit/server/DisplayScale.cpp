/*
 * Works out a whole drawing factor by trying sources in turn, where 0 means no usable answer and
 * sends the search on to the next one. Environment factors and dpi values share one parser and one
 * rounding rule. Nothing is cached, and an X connection is opened only if the environment gives no
 * factor and the caller allows asking.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

#include <server/DisplayScale.h>

namespace {

constexpr double kBaseDpi = 96;

int32
ScaleForValue(double value)
{
	if (!std::isfinite(value) || value <= 0)
		return 0;
	// Capped at 100 first, since converting a huge double to int32 is undefined. 144 dpi gives
	// 1.5, then floor(1.75) = 1; a value of 0.5 floors to 0 and is raised to 1.
	return std::clamp(int32(std::floor(std::min(value, 100.0) + 0.25)), int32(1), kMaxDisplayScale);
}

bool
ParseNumber(const char* text, double* value)
{
	if (text == nullptr)
		return false;
	char* end = nullptr;
	*value = strtod(text, &end);
	if (end == text)
		return false;
	while (*end == ' ' || *end == '\t' || *end == '\r')
		end++;
	return *end == '\0' || *end == '\n';
}

} // namespace

int32
DisplayScaleForFactor(const char* text)
{
	double value;
	return ParseNumber(text, &value) ? ScaleForValue(value) : 0;
}

int32
DisplayScaleForResources(const char* resources)
{
	if (resources == nullptr)
		return 0;
	static const char kName[] = "Xft.dpi:";
	for (const char* line = resources; *line != '\0';) {
		const char* next = strchr(line, '\n');
		if (strncmp(line, kName, sizeof(kName) - 1) == 0) {
			// Cut at the line's end: strtod skips newlines too, so an empty value would otherwise
			// take a number from the next line.
			std::string value(
			    line + sizeof(kName) - 1, next != nullptr ? next : line + strlen(line));
			double dpi;
			// Leading blanks are part of the resource syntax; strtod skips them.
			if (ParseNumber(value.c_str(), &dpi))
				return ScaleForValue(dpi / kBaseDpi);
			// The first matching line decides, even when its value is unusable.
			return 0;
		}
		if (next == nullptr)
			break;
		line = next + 1;
	}
	return 0;
}

int32
DisplayScaleFromEnvironment()
{
	if (int32 scale = DisplayScaleForFactor(getenv("GDK_SCALE")))
		return scale;
	return DisplayScaleForFactor(getenv("QT_SCALE_FACTOR"));
}

std::string
XResourceString()
{
	const char* display = getenv("DISPLAY");
	if (display == nullptr || display[0] == '\0')
		return "";
	// The library is loaded already when SDL drives X; linking it would
	// make the program need X even on a Wayland-only desktop.
	void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
	if (library == nullptr)
		return "";
	using OpenDisplay = void* (*)(const char*);
	using CloseDisplay = int (*)(void*);
	using ResourceString = char* (*)(void*);
	auto open = reinterpret_cast<OpenDisplay>(dlsym(library, "XOpenDisplay"));
	auto close = reinterpret_cast<CloseDisplay>(dlsym(library, "XCloseDisplay"));
	auto resources = reinterpret_cast<ResourceString>(dlsym(library, "XResourceManagerString"));
	std::string text;
	if (open != nullptr && close != nullptr && resources != nullptr) {
		if (void* connection = open(nullptr)) {
			const char* value = resources(connection);
			// Copied before closing, because the string belongs to the connection.
			text = value != nullptr ? value : "";
			close(connection);
		}
	}
	dlclose(library);
	return text;
}

int32
DetectDisplayScale(XResources resources)
{
	if (int32 scale = DisplayScaleFromEnvironment())
		return scale;
	if (resources == XResources::kAsk) {
		if (int32 scale = DisplayScaleForResources(XResourceString().c_str()))
			return scale;
	}
	return 1;
}
