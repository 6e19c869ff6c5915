// The floor the benchmarks compare the program with: a bare SDL2 + FreeType
// program with a software surface. It opens one window (or --windows N) of
// the person window's size with 28 strings drawn by FreeType, blinks a caret
// by updating only the caret, and opens a pop-up window with 12 strings on
// each second click (closing it on the others), as a menu would.
//
//   bare-sdl [--windows N]
#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 345;
constexpr int kHeight = 400;
constexpr Uint32 kBlink = 500;

// Asks fontconfig which file stands for "sans-serif". The result is empty when nothing matches;
// main then fails to open the face and exits with 1.
std::string
FontFile()
{
	FcInit();
	FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
	// Both substitutions have to come before the match: they add the configured aliases and the
	// default values that FcFontMatch relies on.
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result;
	FcPattern* match = FcFontMatch(nullptr, pattern, &result);
	std::string file;
	FcChar8* path = nullptr;
	// The path points into the match, so it is copied into the string before the match is
	// destroyed.
	if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
		file = reinterpret_cast<const char*>(path);
	if (match != nullptr)
		FcPatternDestroy(match);
	FcPatternDestroy(pattern);
	return file;
}

// Draws one glyph per byte, so the text has to be ASCII or Latin-1, not UTF-8. Pixels are written
// as 32-bit values, which is also why the pitch in bytes is divided by 4.
void
DrawText(SDL_Surface* surface, FT_Face face, const char* text, int x, int baseline)
{
	Uint32* pixels = static_cast<Uint32*>(surface->pixels);
	int stride = surface->pitch / 4;
	for (const char* c = text; *c != '\0'; c++) {
		if (FT_Load_Char(face, FT_ULong(uint8_t(*c)), FT_LOAD_RENDER) != 0)
			continue;
		FT_GlyphSlot glyph = face->glyph;
		for (unsigned row = 0; row < glyph->bitmap.rows; row++) {
			// bitmap_top counts upwards from the baseline: with the baseline at 20 and a top of 9,
			// the first row lands on y 11.
			int y = baseline - glyph->bitmap_top + int(row);
			for (unsigned column = 0; column < glyph->bitmap.width; column++) {
				int px = x + glyph->bitmap_left + int(column);
				// Parts of a glyph outside the surface are skipped, since writing them would touch
				// memory beyond the pixels.
				if (y < 0 || y >= surface->h || px < 0 || px >= surface->w)
					continue;
				uint8_t coverage = glyph->bitmap.buffer[row * glyph->bitmap.pitch + column];
				// Full coverage, 255, becomes black and 0 becomes white. The value replaces the
				// pixel and is not blended with what was there.
				uint8_t value = uint8_t(255 - coverage);
				pixels[y * stride + px] = SDL_MapRGB(surface->format, value, value, value);
			}
		}
		// The advance is in 64ths of a pixel, so 448 moves the pen by 7.
		x += int(glyph->advance.x >> 6);
	}
}

void
Paint(SDL_Window* window, FT_Face face, int strings, const char* what, Uint8 background)
{
	// The surface belongs to the window and is not freed here; it is asked for anew at each paint
	// because resizing a window invalidates it.
	SDL_Surface* surface = SDL_GetWindowSurface(window);
	if (surface == nullptr)
		return;
	SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, background, background, background));
	SDL_LockSurface(surface);
	for (int i = 0; i < strings; i++) {
		char text[64];
		snprintf(text, sizeof(text), "%s %d", what, i + 1);
		// Fourteen strings make a column: string 15, counted from 0, goes to column 1, row 1, that
		// is x 168 and baseline 46.
		DrawText(surface, face, text, 8 + (i / 14) * 160, 20 + (i % 14) * 26);
	}
	SDL_UnlockSurface(surface);
	SDL_UpdateWindowSurface(window);
}

void
Blink(SDL_Window* window, bool on)
{
	SDL_Surface* surface = SDL_GetWindowSurface(window);
	if (surface == nullptr)
		return;
	SDL_Rect caret = { 100, 30, 1, 14 };
	// 216 is the background main paints the windows with, so the off state erases the caret.
	Uint8 value = on ? 0 : 216;
	SDL_FillRect(surface, &caret, SDL_MapRGB(surface->format, value, value, value));
	SDL_UpdateWindowSurfaceRects(window, &caret, 1);
}

} // namespace

int
main(int argc, char** argv)
{
	int count = argc == 3 && strcmp(argv[1], "--windows") == 0 ? atoi(argv[2]) : 1;
	// Set before any window surface exists, so that SDL keeps to plain software surfaces and does
	// not put a renderer behind them.
	SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	if (SDL_Init(SDL_INIT_VIDEO) != 0)
		return 1;
	FT_Library library;
	FT_Face face;
	if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, FontFile().c_str(), 0, &face) != 0)
		return 1;
	FT_Set_Pixel_Sizes(face, 0, 12);
	std::vector<SDL_Window*> windows;
	for (int i = 0; i < count; i++) {
		// The cascade starts over after 30 windows: window 31, counted from 0, opens at 39, 39
		// like window 1.
		SDL_Window* window = SDL_CreateWindow(
		    "bare", 19 + (i % 30) * 20, 19 + (i % 30) * 20, kWidth, kHeight, SDL_WINDOW_SHOWN);
		if (window == nullptr)
			return 1;
		Paint(window, face, 28, "String", 216);
		windows.push_back(window);
	}
	SDL_Window* popup = nullptr;
	bool on = false;
	Uint32 nextBlink = SDL_GetTicks() + kBlink;
	for (;;) {
		SDL_Event event;
		// The unsigned difference turned into an int is negative when the blink is overdue: 1000 -
		// 1010 gives -10, which becomes a wait of 0. This also holds when the tick counter wraps.
		int timeout = int(nextBlink - SDL_GetTicks());
		if (SDL_WaitEventTimeout(&event, timeout > 0 ? timeout : 0) == 0) {
			on = !on;
			Blink(windows[0], on);
			// Only a blink moves the next time on, so other events shorten the wait that is left
			// and do not postpone the caret.
			nextBlink = SDL_GetTicks() + kBlink;
			continue;
		}
		if (event.type == SDL_QUIT)
			break;
		if (event.type != SDL_MOUSEBUTTONDOWN)
			continue;
		if (popup != nullptr) {
			SDL_DestroyWindow(popup);
			popup = nullptr;
			continue;
		}
		int x = 0, y = 0;
		// Button positions are relative to a window, but a new window is placed in screen
		// coordinates, so the first window's position is added.
		SDL_GetWindowPosition(windows[0], &x, &y);
		popup = SDL_CreateWindow("menu", x + event.button.x, y + event.button.y, 120, 12 * 17,
		    SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_POPUP_MENU);
		if (popup != nullptr)
			Paint(popup, face, 12, "Group", 255);
	}
	// The face goes before the library, which would free it as well and leave the handle dangling.
	FT_Done_Face(face);
	FT_Done_FreeType(library);
	SDL_Quit();
	return 0;
}
