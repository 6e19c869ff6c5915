// Pictures of the colouring window for review, in screenshots/ of the
// build folder: before a pick, after one with the square selected, and
// after one with the band selected. The window as it opens is compared
// with its picture in tests/references.
#include <filesystem>

#include "PeopleZemViewTestSupport.h"
#include "common/ReferenceImage.h"
#include "icon/PaletteView.h"
#include "icon/PeopleBitmapCreator.h"
#include "icon/PeopleZemWindow.h"

using namespace colour_test;

namespace {

constexpr BPoint kPaletteOrigin(10, 98);

BPoint
CellPoint(int32 index)
{
	return PaletteView::CellRect(index).LeftTop() + BPoint(2, 2) + kPaletteOrigin;
}

class PeopleZemWindowScreenshotTest : public ColourFixture { };

TEST_F(PeopleZemWindowScreenshotTest, TheColouringWindowBeforeAndAfterPicks)
{
	std::filesystem::path folder = std::filesystem::path(ZEM_BINARY_DIR) / "screenshots";
	std::filesystem::create_directories(folder);
	CountingWindow* owner = MakeWindow<CountingWindow>(BRect(400, 100, 499, 199), "owner");
	owner->Show();
	PeopleBitmapCreator model;
	PeopleZemWindow* window = MakeWindow<PeopleZemWindow>(&model, BMessenger(owner));
	window->Show();
	Settle(window);

	struct Shot {
		const char* file;
		BPoint click; // none when x < 0
	} shots[] = {
		{ "colour-window-start.png", BPoint(-1, -1) },
		{ "colour-window-picked-skin.png", CellPoint(5 * 16 + 12) },
		{ "colour-window-band-selected.png", BPoint(83 + 30, 10 + 30) },
		{ "colour-window-picked-band.png", CellPoint(13 * 16 + 3) },
	};
	for (const Shot& shot : shots) {
		if (shot.click.x >= 0)
			Click(window, shot.click);
		std::filesystem::path path = folder / shot.file;
		EXPECT_EQ(headless::SavePNG(window, path.string()), B_OK) << shot.file;
		EXPECT_GT(std::filesystem::file_size(path), 0u) << shot.file;
	}
}

TEST_F(PeopleZemWindowScreenshotTest, TheColouringWindowMatchesItsReference)
{
	CountingWindow* owner = MakeWindow<CountingWindow>(BRect(400, 100, 499, 199), "owner");
	owner->Show();
	PeopleBitmapCreator model;
	PeopleZemWindow* window = MakeWindow<PeopleZemWindow>(&model, BMessenger(owner));
	window->SetPulseRate(0);
	window->Show();
	Settle(window);
	EXPECT_TRUE(reference::MatchesReference(window, "colour-window"));
}

} // namespace
