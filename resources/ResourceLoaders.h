// Loading the built-in bitmaps and texts by name or by mascot mood. The
// preferences object offers these to the rest of the program.
#pragma once

#include <support/SupportDefs.h>

class BBitmap;

// The mascot's moods are 0 to 4; mood m is the bitmap of id 500 + m.
constexpr int32 kFirstMoodBitmapID = 500;
constexpr int32 kMoodCount = 5;

// A new bitmap decoded from the 'BBMP' resource with that name, owned by the
// caller; every call decodes afresh. None for an unknown or damaged resource.
BBitmap* LoadResourceBitmap(const char* name);
BBitmap* LoadRuzuResourceBitmap(int32 mood);

// The text of the 'CSTR' resource with that name, owned by the resource
// table for the whole run. None for an unknown name.
const char* LoadResourceString(const char* name);
// The name of the mood's bitmap, which is also its caption. None for a mood
// outside 0 to 4.
const char* LoadRuzuResourceString(int32 mood);
