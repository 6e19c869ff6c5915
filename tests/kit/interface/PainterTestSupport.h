// A small pixel buffer with a painter over it, for drawing tests.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <interface/Painter.h>

constexpr rgb_color kTestBackground = { 10, 20, 30, 255 };
constexpr rgb_color kTestHigh = { 200, 100, 0, 255 };
constexpr rgb_color kTestLow = { 0, 50, 250, 255 };

struct Canvas {
	int32 width;
	int32 height;
	std::vector<uint32> pixels;
	Painter painter;

	Canvas(int32 w, int32 h, rgb_color background = kTestBackground)
	    : width(w)
	    , height(h)
	    , pixels(size_t(w) * size_t(h), PixelFromColor(background))
	    , painter(pixels.data(), w, h, w * 4)
	{
		painter.SetHighColor(kTestHigh);
		painter.SetLowColor(kTestLow);
	}

	uint32 At(int32 x, int32 y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
	rgb_color ColorAt(int32 x, int32 y) const { return ColorFromPixel(At(x, y)); }
	bool IsBackground(int32 x, int32 y) const
	{
		return At(x, y) == PixelFromColor(kTestBackground);
	}

	// The canvas as rows of characters: '.' background, '#' high, 'o' low,
	// '?' anything else; shows a whole picture when a test fails.
	std::string Art() const
	{
		std::string art;
		for (int32 y = 0; y < height; y++) {
			for (int32 x = 0; x < width; x++) {
				uint32 p = At(x, y);
				art += p == PixelFromColor(kTestBackground) ? '.'
				    : p == PixelFromColor(kTestHigh)        ? '#'
				    : p == PixelFromColor(kTestLow)         ? 'o'
				                                            : '?';
			}
			art += '\n';
		}
		return art;
	}

	// The pixels that are not background, as a set of (x, y).
	std::vector<std::pair<int32, int32>> Painted() const
	{
		std::vector<std::pair<int32, int32>> painted;
		for (int32 y = 0; y < height; y++)
			for (int32 x = 0; x < width; x++)
				if (!IsBackground(x, y))
					painted.emplace_back(x, y);
		return painted;
	}
};

inline std::string
ColorText(rgb_color c)
{
	return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue)
	    + "," + std::to_string(c.alpha);
}

inline ::testing::AssertionResult
SameColor(rgb_color expected, rgb_color actual)
{
	if (expected == actual)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure()
	    << "expected " << ColorText(expected) << ", got " << ColorText(actual);
}
