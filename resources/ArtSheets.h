// Magnified PNG pictures of the built-in art and of person icons, so the art
// can be looked at outside the program. It does not render person icons
// itself: the caller passes a renderer.
#pragma once

#include <string>

#include <support/GraphicsDefs.h>
#include <support/SupportDefs.h>

class BBitmap;

constexpr int32 kArtSheetScale = 8;

// Writes one 8-bit bitmap magnified, each pixel a square of scale pixels,
// the transparent index as a grey checker.
status_t WriteMagnifiedPNG(
    const char* path, const BBitmap* bitmap, int32 scale, std::string* error = nullptr);

// A colour set for sample icons: the defaults, or a colour picked as skin.
struct SampleColourSet {
	const char* name;
	bool defaults;
	rgb_color picked;
};

// Renders the person icon of a set at size 0 (16 x 16) or 1 (32 x 32); the
// caller owns the result.
typedef BBitmap* (*SampleIconRenderer)(const SampleColourSet& set, int32 size);

// The renderer for a colour model with SetColour(rgb_color, bool) and
// CreateBitmap(int): pass RenderSampleWith<PeopleBitmapCreator>.
template <class Model>
BBitmap*
RenderSampleWith(const SampleColourSet& set, int32 size)
{
	Model model;
	if (!set.defaults)
		model.SetColour(set.picked, true);
	return model.CreateBitmap(size);
}

// Writes folder/art/NAME.png for every built-in bitmap and application icon
// and folder/icons/SET-small.png and SET-large.png for a few colour sets.
// Missing folders are created. Stops at the first failure.
status_t WriteArtSheets(
    const char* folder, SampleIconRenderer render, std::string* error = nullptr);
