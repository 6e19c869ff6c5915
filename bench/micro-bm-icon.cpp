// The palette look-up that every snapped colour and rendered pixel costs,
// and rendering one large person icon.
#include <benchmark/benchmark.h>
#include <memory>

#include <interface/Bitmap.h>
#include <interface/Screen.h>

#include "icon/PeopleBitmapCreator.h"

static void
BM_IndexForColor(benchmark::State& state)
{
	BScreen screen;
	uint32 colour = 12345;
	for (auto _ : state) {
		// A linear congruential step, wrapping modulo 2^32, keeps the input changing; the call
		// below takes the top three bytes, since the low bits of such a sequence repeat soonest.
		colour = colour * 1664525u + 1013904223u;
		benchmark::DoNotOptimize(
		    screen.IndexForColor(uint8(colour >> 24), uint8(colour >> 16), uint8(colour >> 8)));
	}
}
BENCHMARK(BM_IndexForColor);

static void
BM_ColorForIndex(benchmark::State& state)
{
	BScreen screen;
	// Wraps from 255 back to 0, so the loop goes round all 256 palette indices.
	uint8 index = 0;
	for (auto _ : state)
		benchmark::DoNotOptimize(screen.ColorForIndex(index++));
}
BENCHMARK(BM_ColorForIndex);

static void
BM_CreateLargeIcon(benchmark::State& state)
{
	PeopleBitmapCreator model;
	model.SetColour(make_color(51, 102, 255), true);
	for (auto _ : state) {
		// The bitmap is owned here, so freeing it each round counts in the measured time.
		std::unique_ptr<BBitmap> icon(model.CreateBitmap(PeopleBitmapCreator::kLargeIcon));
		benchmark::DoNotOptimize(icon.get());
	}
}
BENCHMARK(BM_CreateLargeIcon);

static void
BM_SetColourWithShades(benchmark::State& state)
{
	PeopleBitmapCreator model;
	uint8 red = 0;
	for (auto _ : state) {
		// Red moves on each round, so no call repeats the colour before it.
		model.SetColour(make_color(red++, 120, 40), true);
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_SetColourWithShades);
