/*
 * Finds bitmaps and texts in the application's resources. Both bitmap loaders fetch flattened
 * bytes, by name or by id, and pass them to DecodeBitmap, which unflattens a message and builds
 * the bitmap from it. Texts and mood names are returned as pointers into the resource data, so the
 * caller must not free them.
 */
#include "resources/ResourceLoaders.h"

#include <cstdio>
#include <memory>

#include <app/Message.h>
#include <interface/Bitmap.h>
#include <storage/Resources.h>

#include "resources/ApplicationResources.h"

namespace {

constexpr type_code kBitmapType = FourCC("BBMP");

BBitmap*
DecodeBitmap(const void* data, size_t length, const char* what)
{
	if (data == nullptr)
		return nullptr;
	BMessage archive;
	if (archive.Unflatten(static_cast<const char*>(data), ssize_t(length)) != B_OK) {
		printf("bitmap resource %s is damaged\n", what);
		return nullptr;
	}
	auto bitmap = std::make_unique<BBitmap>(&archive);
	// The constructor cannot return an error, so a bitmap that failed to build shows only here.
	if (bitmap->InitCheck() != B_OK) {
		printf("bitmap resource %s is damaged\n", what);
		return nullptr;
	}
	return bitmap.release();
}

bool
IsMood(int32 mood)
{
	return mood >= 0 && mood < kMoodCount;
}

} // namespace

BBitmap*
LoadResourceBitmap(const char* name)
{
	size_t length = 0;
	const void* data = ApplicationResources()->LoadResource(kBitmapType, name, &length);
	return DecodeBitmap(data, length, name);
}

BBitmap*
LoadRuzuResourceBitmap(int32 mood)
{
	// Checked before the id is formed, so a mood of 5 cannot reach whatever has id 505.
	if (!IsMood(mood))
		return nullptr;
	size_t length = 0;
	const void* data
	    = ApplicationResources()->LoadResource(kBitmapType, kFirstMoodBitmapID + mood, &length);
	return DecodeBitmap(data, length, LoadRuzuResourceString(mood));
}

const char*
LoadResourceString(const char* name)
{
	size_t length = 0;
	const void* data = ApplicationResources()->LoadResource(B_STRING_TYPE, name, &length);
	return static_cast<const char*>(data);
}

const char*
LoadRuzuResourceString(int32 mood)
{
	const char* name = nullptr;
	if (!IsMood(mood)
	    || !ApplicationResources()->GetResourceInfo(
	        kBitmapType, kFirstMoodBitmapID + mood, &name, nullptr))
		return nullptr;
	return name;
}
