// Settings messages for tests: colour set archives and the changes that
// break one reading rule at a time.
#pragma once

#include <app/Message.h>

// The archive of a colour set whose skin, shaded and second shade are
// (seed, 10, 20), (seed, 30, 40) and (seed, 50, 60), with an icon.
inline BMessage
ColourArchive(int32 seed)
{
	BMessage archive;
	archive.AddString("class", "PeopleBitmapCreator");
	for (int32 i = 0; i < 3; i++)
		archive.AddInt32("red", seed);
	for (int32 green : { 10, 30, 50 })
		archive.AddInt32("green", green);
	for (int32 blue : { 20, 40, 60 })
		archive.AddInt32("blue", blue);
	archive.AddBool("have_icon", true);
	return archive;
}

inline void
ReplaceVisibility(BMessage* message, int32 count, bool value)
{
	message->RemoveName("field_visibility");
	for (int32 i = 0; i < count; i++)
		message->AddBool("field_visibility", value);
}

// count colour sets, set i made with seed i.
inline void
ReplacePrevious(BMessage* message, int32 count)
{
	message->RemoveName("previous");
	for (int32 i = 0; i < count; i++) {
		BMessage archive = ColourArchive(i);
		message->AddMessage("previous", &archive);
	}
}
