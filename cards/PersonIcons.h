// The palette indices of a person icon as Person files store them: the
// rows of the rendered bitmap without padding, 32 x 32 or 16 x 16 bytes.
#pragma once

#include <string>

class PeopleBitmapCreator;

class PersonIcons {
public:
	// size: PeopleBitmapCreator::kLargeIcon or kSmallIcon; empty when the
	// icon cannot be rendered.
	static std::string Indices(const PeopleBitmapCreator& creator, int size);
	// The icon new contacts get, in the default colours.
	static std::string DefaultIndices(int size);
};
