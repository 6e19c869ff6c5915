// Costs of the painter's primitives and of text measuring, on a window-sized
// buffer.
#include <benchmark/benchmark.h>
#include <vector>

#include <interface/Bitmap.h>
#include <interface/Font.h>
#include <interface/Painter.h>
#include <interface/Shape.h>

namespace {

constexpr int32 kWidth = 640;
constexpr int32 kHeight = 480;

struct Buffer {
	std::vector<uint32> pixels = std::vector<uint32>(size_t(kWidth) * kHeight, 0xffd8d8d8);
	// Must stay declared after pixels: members are initialised in order, and this one takes the
	// vector's address. The last argument is the row length in bytes, 640 * 4 = 2560.
	Painter painter { pixels.data(), kWidth, kHeight, kWidth * 4 };
};

void
BM_FillRectWindow(benchmark::State& state)
{
	Buffer buffer;
	for (auto _ : state)
		buffer.painter.FillRect(BRect(0, 0, kWidth - 1, kHeight - 1));
	// Counts pixels as items, 640 * 480 = 307,200 a round, so the report also gives pixels per
	// second.
	state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FillRectWindow);

void
BM_StrokeDiagonalLine(benchmark::State& state)
{
	Buffer buffer;
	for (auto _ : state)
		buffer.painter.StrokeLine(BPoint(0, 0), BPoint(kWidth - 1, kHeight - 1));
}
BENCHMARK(BM_StrokeDiagonalLine);

void
BM_FillBandShape(benchmark::State& state)
{
	// An L of two arms, each 15 units wide, meeting at the lower right; the inner corner at (26,
	// 26) makes the outline concave.
	BShape band;
	band.MoveTo(BPoint(1, 26));
	band.LineTo(BPoint(1, 41));
	band.LineTo(BPoint(41, 41));
	band.LineTo(BPoint(41, 1));
	band.LineTo(BPoint(26, 1));
	band.LineTo(BPoint(26, 26));
	band.Close();
	Buffer buffer;
	for (auto _ : state)
		buffer.painter.FillShape(band);
}
BENCHMARK(BM_FillBandShape);

void
BM_DrawIconCmap8Doubled(benchmark::State& state)
{
	BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
	auto* bits = static_cast<uint8*>(icon.Bits());
	// 255 is the transparent index in B_CMAP8, so B_OP_OVER has pixels to skip: bytes 0, 7, 14 and
	// so on.
	for (int32 i = 0; i < icon.BitsLength(); i++)
		bits[i] = uint8(i % 7 == 0 ? 255 : i);
	Buffer buffer;
	buffer.painter.SetDrawingMode(B_OP_OVER);
	// Both edges of a BRect count, so 10 to 73 is 64 pixels, twice the icon's 32.
	for (auto _ : state)
		buffer.painter.DrawBitmap(&icon, icon.Bounds(), BRect(10, 10, 73, 73));
}
BENCHMARK(BM_DrawIconCmap8Doubled);

void
BM_DrawStringLabel(benchmark::State& state)
{
	Buffer buffer;
	for (auto _ : state)
		benchmark::DoNotOptimize(buffer.painter.DrawString("Company Name:", BPoint(10, 20)));
}
BENCHMARK(BM_DrawStringLabel);

void
BM_StringWidthLabel(benchmark::State& state)
{
	for (auto _ : state)
		benchmark::DoNotOptimize(be_plain_font->StringWidth("Company Name:"));
}
BENCHMARK(BM_StringWidthLabel);

} // namespace
