// What a display back end reports: input and window-manager events for one
// surface, already in the platform's terms (window coordinates, key bytes,
// modifier bits, button bits). The display server turns them into messages.
#pragma once

#include <string>
#include <vector>

#include <support/Point.h>
#include <support/SupportDefs.h>

enum class DisplayEventType {
	MouseDown,
	MouseUp,
	MouseMoved,
	// The pointer left the surface with no button held.
	MouseExited,
	Wheel,
	KeyDown,
	KeyUp,
	// Input-method composition: bytes is the text so far.
	TextEditing,
	CloseRequested,
	Activated,
	Resized,
	Moved,
	// Files dropped on the surface from another program: paths.
	FilesDropped,
	// A modifier key went down or up: modifiers is the new set.
	ModifiersChanged,
};

struct DisplayEvent {
	DisplayEventType type = DisplayEventType::MouseMoved;
	int32 surface = 0;
	BPoint where;
	uint32 buttons = 0;
	uint32 modifiers = 0;
	int32 clicks = 1;
	// The raw key code; for B_FUNCTION_KEY the function key's number.
	int32 key = 0;
	std::string bytes;
	float deltaX = 0;
	float deltaY = 0;
	float width = 0;
	float height = 0;
	bool active = false;
	// The input method's cursor or selection in the composition, counted
	// in characters as input methods count.
	int32 selectionStart = 0;
	int32 selectionLength = 0;
	bigtime_t when = 0;
	std::vector<std::string> paths;
};

// Receives events; the display server is the one sink.
class DisplayEventSink {
public:
	virtual ~DisplayEventSink() = default;
	virtual void HandleEvent(const DisplayEvent& event) = 0;
};
