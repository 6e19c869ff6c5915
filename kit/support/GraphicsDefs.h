// Colours, colour spaces, drawing modes and patterns.
#pragma once

#include <support/SupportDefs.h>

struct rgb_color {
	uint8 red = 0;
	uint8 green = 0;
	uint8 blue = 0;
	uint8 alpha = 255;

	constexpr bool operator==(const rgb_color& o) const
	{
		return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
	}
	constexpr bool operator!=(const rgb_color& o) const { return !(*this == o); }
};

constexpr rgb_color
make_color(uint8 r, uint8 g, uint8 b, uint8 a = 255)
{
	return rgb_color { r, g, b, a };
}

// The 256 entries of the system palette and its inverse table.
struct color_map {
	int32 id;
	rgb_color color_list[256];
	uint8 inversion_map[256];
	uint8 index_map[32768];
};

enum color_space : uint32 {
	B_NO_COLOR_SPACE = 0x0000,
	B_RGB32 = 0x0008,
	B_RGBA32 = 0x2008,
	B_CMAP8 = 0x0004,
};

constexpr uint8 B_TRANSPARENT_MAGIC_CMAP8 = 255;
constexpr uint8 B_TRANSPARENT_8_BIT = 255;
constexpr rgb_color B_TRANSPARENT_COLOR = { 0x77, 0x74, 0x77, 0x00 };
constexpr rgb_color B_TRANSPARENT_32_BIT = B_TRANSPARENT_COLOR;

enum drawing_mode {
	B_OP_COPY,
	B_OP_OVER,
	B_OP_ERASE,
	B_OP_INVERT,
	B_OP_ADD,
	B_OP_SUBTRACT,
	B_OP_BLEND,
	B_OP_MIN,
	B_OP_MAX,
	B_OP_SELECT,
	B_OP_ALPHA,
};

// An 8 x 8 bit pattern: a set bit draws the high colour, a clear bit the low.
struct pattern {
	uint8 data[8];
	constexpr bool operator==(const pattern& o) const
	{
		for (int i = 0; i < 8; i++)
			if (data[i] != o.data[i])
				return false;
		return true;
	}
};

constexpr pattern B_SOLID_HIGH = { { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff } };
constexpr pattern B_SOLID_LOW = { { 0, 0, 0, 0, 0, 0, 0, 0 } };
constexpr pattern B_MIXED_COLORS = { { 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55 } };

enum icon_size {
	B_LARGE_ICON = 32,
	B_MINI_ICON = 16,
};

enum screen_id { B_MAIN_SCREEN_ID = 0 };
