// A drag across the colouring window's palette on the in-memory screen, one
// pick per mouse move: the time from the move until the window has applied
// the pick, redrawn the two cells, the preview and the swatch, and the
// screen holds the result. Prints the median and the worst move against
// one 60 Hz frame.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <app/Messenger.h>
#include <interface/Window.h>
#include <server/DisplayServer.h>
#include <server/HeadlessBackend.h>
#include <support/OS.h>

#include "icon/PaletteView.h"
#include "icon/PeopleBitmapCreator.h"
#include "icon/PeopleZemWindow.h"
#include "prefs/Preferences.h"

namespace {

constexpr bigtime_t kFrame = 1000000 / 60;
constexpr int32 kPasses = 8;

// Settings go to a folder of their own, removed at the end.
class ScratchSettings {
public:
	ScratchSettings()
	{
		std::string pattern
		    = std::filesystem::temp_directory_path().string() + "/colour-drag-XXXXXX";
		if (mkdtemp(pattern.data()) != nullptr)
			fRoot = pattern;
		setenv("XDG_CONFIG_HOME", fRoot.c_str(), 1);
	}

	~ScratchSettings()
	{
		std::error_code ignored;
		std::filesystem::remove_all(fRoot, ignored);
	}

private:
	std::string fRoot;
};

// Waits for the move, the pick it posted, and the present.
void
Settle(BWindow* window)
{
	window->Sync();
	window->Sync();
	DisplayServer::Default()->Sync();
}

BPoint
CellPoint(int32 index)
{
	return PaletteView::CellRect(index).LeftTop() + BPoint(2, 2) + BPoint(10, 98);
}

// Row by row, every other row right to left, so each move is one cell on.
std::vector<int32>
DragPath()
{
	std::vector<int32> path;
	for (int32 pass = 0; pass < kPasses; pass++) {
		for (int32 row = 0; row < 16; row++) {
			for (int32 step = 0; step < 16; step++) {
				int32 column = row % 2 == 0 ? step : 15 - step;
				path.push_back(row * 16 + column);
			}
		}
	}
	return path;
}

} // namespace

int
main()
{
	ScratchSettings settings;
	HeadlessBackend* backend = DisplayServer::Default()->ConnectHeadless();
	if (backend == nullptr) {
		fprintf(stderr, "colour-drag: no in-memory screen\n");
		return 1;
	}
	Preferences prefs;
	gPrefs = &prefs;

	BWindow* owner = new BWindow(BRect(400, 100, 499, 199), "owner", B_TITLED_WINDOW, 0);
	owner->Show();
	PeopleBitmapCreator model;
	PeopleZemWindow* window = new PeopleZemWindow(&model, BMessenger(owner));
	window->Show();
	Settle(window);

	int32 surface = window->_SurfaceToken();
	std::vector<int32> path = DragPath();
	std::vector<bigtime_t> times;
	times.reserve(path.size());
	backend->InjectMouseDown(surface, CellPoint(path.front()));
	Settle(window);
	for (int32 index : path) {
		bigtime_t start = system_time();
		backend->InjectMouseMoved(surface, CellPoint(index));
		Settle(window);
		times.push_back(system_time() - start);
	}
	backend->InjectMouseUp(surface, CellPoint(path.back()));
	Settle(window);

	std::sort(times.begin(), times.end());
	bigtime_t median = times[times.size() / 2];
	bigtime_t worst = times.back();
	printf("colour-drag moves: %zu\n", times.size());
	printf("colour-drag median us: %lld\n", (long long)median);
	printf("colour-drag p99 us: %lld\n", (long long)times[times.size() * 99 / 100]);
	printf("colour-drag worst us: %lld\n", (long long)worst);
	printf("colour-drag frame us: %lld\n", (long long)kFrame);
	printf("colour-drag within frame: %s\n", worst <= kFrame ? "yes" : "no");

	if (window->Lock())
		window->Quit();
	if (owner->Lock())
		owner->Quit();
	gPrefs = nullptr;
	return worst <= kFrame ? 0 : 1;
}
