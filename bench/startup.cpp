// Start-up cost of a kit window against a bare SDL2 + FreeType program,
// both timed from exec until their window is mapped and painted, under
// Xvfb (the benchmark re-runs itself under xvfb-run without a display).
//
//   startup              prints the figures as "name: value" lines
//   startup --bare IDLE  the bare program: one window, 28 strings drawn
//                        with FreeType into its software surface
//   startup --palette    prints the cost of the palette's first use in a
//                        fresh process (its nearest-colour tables)
#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <interface/Screen.h>
#include <support/OS.h>

extern char** environ;

namespace {

constexpr int kRuns = 7;
constexpr int kIdleSeconds = 10;
constexpr int kWidth = 280;
constexpr int kHeight = 220;

long long
CpuMicroseconds(const rusage& usage)
{
	return (long long)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000
	    + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

std::string
SelfFolder()
{
	char path[4096];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return ".";
	path[length] = '\0';
	std::string self = path;
	return self.substr(0, self.rfind('/'));
}

// One child run: the time from spawning to its "painted" line, its CPU at
// that moment and in all, and its peak resident size.
struct Run {
	bool ok = false;
	long long startupUs = 0;
	long long cpuAtPaintUs = 0;
	long long cpuTotalUs = 0;
	long long peakRssKiB = 0;
};

Run
Measure(const std::vector<std::string>& words)
{
	Run run;
	int fds[2];
	if (pipe(fds) != 0)
		return run;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
	posix_spawn_file_actions_addclose(&actions, fds[0]);
	std::vector<char*> argv;
	for (const std::string& word : words)
		argv.push_back(const_cast<char*>(word.c_str()));
	argv.push_back(nullptr);
	long long start = (long long)system_time();
	pid_t pid;
	int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	close(fds[1]);
	if (spawned != 0) {
		close(fds[0]);
		return run;
	}
	FILE* output = fdopen(fds[0], "r");
	long long painted = 0;
	long long cpu = 0;
	char line[256];
	while (fgets(line, sizeof(line), output) != nullptr) {
		if (sscanf(line, "painted %lld %lld", &painted, &cpu) == 2)
			break;
	}
	fclose(output);
	int status;
	rusage usage;
	wait4(pid, &status, 0, &usage);
	run.ok = painted != 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
	run.startupUs = painted - start;
	run.cpuAtPaintUs = cpu;
	run.cpuTotalUs = CpuMicroseconds(usage);
	run.peakRssKiB = usage.ru_maxrss;
	return run;
}

long long
Median(std::vector<long long> values)
{
	std::sort(values.begin(), values.end());
	return values.empty() ? 0 : values[values.size() / 2];
}

std::string
FontFile()
{
	FcInit();
	FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result;
	FcPattern* match = FcFontMatch(nullptr, pattern, &result);
	std::string file;
	FcChar8* path = nullptr;
	if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
		file = reinterpret_cast<const char*>(path);
	if (match != nullptr)
		FcPatternDestroy(match);
	FcPatternDestroy(pattern);
	return file;
}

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
			int y = baseline - glyph->bitmap_top + int(row);
			for (unsigned column = 0; column < glyph->bitmap.width; column++) {
				int px = x + glyph->bitmap_left + int(column);
				if (y < 0 || y >= surface->h || px < 0 || px >= surface->w)
					continue;
				uint8_t coverage = glyph->bitmap.buffer[row * glyph->bitmap.pitch + column];
				uint8_t value = uint8_t(255 - coverage);
				pixels[y * stride + px] = SDL_MapRGB(surface->format, value, value, value);
			}
		}
		x += int(glyph->advance.x >> 6);
	}
}

int
RunBare(int idleSeconds)
{
	SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	if (SDL_Init(SDL_INIT_VIDEO) != 0)
		return 1;
	SDL_Window* window = SDL_CreateWindow("bare", 60, 60, kWidth, kHeight, SDL_WINDOW_SHOWN);
	SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
	FT_Library library;
	FT_Face face;
	if (surface == nullptr || FT_Init_FreeType(&library) != 0
	    || FT_New_Face(library, FontFile().c_str(), 0, &face) != 0)
		return 1;
	FT_Set_Pixel_Sizes(face, 0, 12);
	SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
	SDL_LockSurface(surface);
	for (int i = 0; i < 28; i++) {
		char text[64];
		snprintf(text, sizeof(text), "String %d of the bare program", i + 1);
		DrawText(surface, face, text, 8 + (i / 14) * 140, 14 + (i % 14) * 15);
	}
	SDL_UnlockSurface(surface);
	SDL_UpdateWindowSurface(window);
	rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	printf("painted %lld %lld\n", (long long)system_time(), CpuMicroseconds(usage));
	fflush(stdout);
	snooze(bigtime_t(idleSeconds) * 1000000);
	FT_Done_Face(face);
	FT_Done_FreeType(library);
	SDL_Quit();
	return 0;
}

int
RunPalette()
{
	bigtime_t start = system_time();
	const color_map* map = system_colors();
	bigtime_t built = system_time() - start;
	// Every person window's icon panel snaps colours through the table.
	start = system_time();
	BScreen screen;
	uint32 sum = map->index_map[0];
	for (int32 i = 0; i < 1000; i++)
		sum += screen.IndexForColor(uint8(i), uint8(i * 7), uint8(i * 13));
	bigtime_t lookups = system_time() - start;
	printf("palette %lld %lld %u\n", (long long)built, (long long)lookups, sum);
	return 0;
}

// The palette's first use, in microseconds: the median of fresh processes.
long long
PaletteFirstUse(const char* self, long long* thousandLookupsUs)
{
	std::vector<long long> builds;
	std::vector<long long> lookups;
	for (int i = 0; i < kRuns; i++) {
		std::string command = std::string("'") + self + "' --palette";
		FILE* output = popen(command.c_str(), "r");
		if (output == nullptr)
			return -1;
		long long built = -1;
		long long looked = -1;
		if (fscanf(output, "palette %lld %lld", &built, &looked) == 2) {
			builds.push_back(built);
			lookups.push_back(looked);
		}
		pclose(output);
	}
	*thousandLookupsUs = Median(lookups);
	return builds.empty() ? -1 : Median(builds);
}

int
RunUnderXvfb(char** argv)
{
	// xvfb-run gives the run its own server; this program runs again inside.
	execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp", argv[0],
	    static_cast<char*>(nullptr));
	fprintf(stderr, "startup: no DISPLAY and xvfb-run cannot start\n");
	return 1;
}

int
RunBenchmark(const char* self)
{
	std::string demo = SelfFolder() + "/../kit-demo";
	std::vector<long long> ours;
	std::vector<long long> full;
	std::vector<long long> bare;
	for (int i = 0; i < kRuns; i++) {
		Run a = Measure({ demo, "--bench", "0", "strings" });
		Run b = Measure({ self, "--bare", "0" });
		Run c = Measure({ demo, "--bench", "0", "demo" });
		if (!a.ok || !b.ok || !c.ok) {
			fprintf(stderr, "startup: a run failed (kit-demo %s, bare %s, demo %s)\n",
			    a.ok ? "ok" : "failed", b.ok ? "ok" : "failed", c.ok ? "ok" : "failed");
			return 1;
		}
		ours.push_back(a.startupUs);
		bare.push_back(b.startupUs);
		full.push_back(c.startupUs);
	}
	Run idle = Measure({ demo, "--bench", std::to_string(kIdleSeconds), "demo" });
	Run bareIdle = Measure({ self, "--bare", "0" });
	double oursMs = Median(ours) / 1000.0;
	double bareMs = Median(bare) / 1000.0;
	// The same 28 strings through the kit and through bare SDL2 + FreeType.
	printf("startup_kit_strings_ms: %.1f\n", oursMs);
	printf("startup_bare_sdl_ms: %.1f\n", bareMs);
	// The drawing demo window, palette bitmaps included.
	printf("startup_kit_demo_ms: %.1f\n", Median(full) / 1000.0);
	printf("startup_ratio: %.2f (target at most 1.3)\n", bareMs > 0 ? oursMs / bareMs : 0.0);
	printf("peak_rss_kit_demo_mib: %.1f (target at most 16)\n", idle.peakRssKiB / 1024.0);
	printf("peak_rss_bare_sdl_mib: %.1f\n", bareIdle.peakRssKiB / 1024.0);
	printf("idle_cpu_ms_over_%ds: %.1f (target about 0)\n", kIdleSeconds,
	    (idle.cpuTotalUs - idle.cpuAtPaintUs) / 1000.0);
	long long lookupsUs = 0;
	long long paletteUs = PaletteFirstUse(self, &lookupsUs);
	printf("palette_first_use_ms: %.2f\n", paletteUs / 1000.0);
	printf("palette_1000_lookups_us: %lld\n", lookupsUs);
	return idle.ok ? 0 : 1;
}

} // namespace

int
main(int argc, char** argv)
{
	if (argc == 3 && strcmp(argv[1], "--bare") == 0)
		return RunBare(atoi(argv[2]));
	if (argc == 2 && strcmp(argv[1], "--palette") == 0)
		return RunPalette();
	const char* display = getenv("DISPLAY");
	if (display == nullptr || display[0] == '\0')
		return RunUnderXvfb(argv);
	return RunBenchmark((SelfFolder() + "/startup").c_str());
}
