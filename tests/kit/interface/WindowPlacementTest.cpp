// Where a window first shows: inside the screen's work area, and over the
// window it belongs to, which the screen is told; and every window has a
// title to show.
#include <server/DisplayServer.h>

#include "WindowTestViews.h"

namespace {

class WindowPlacementTest : public HeadlessWindowTest {
protected:
	void TearDown() override
	{
		HeadlessWindowTest::TearDown();
		fBackend->SetWorkArea(BRect());
	}

	// Shown and waited for; its frame as the screen has it.
	BRect ShowAndGetFrame(BWindow* window)
	{
		window->Show();
		EXPECT_EQ(headless::Flush(window), B_OK);
		DisplayServer::Default()->Sync();
		return fBackend->SurfaceFrame(Surface(window));
	}
};

TEST_F(WindowPlacementTest, AWindowShowsInsideTheWorkArea)
{
	// A panel along the top and one along the bottom.
	fBackend->SetWorkArea(BRect(0, 30, 1279, 999));
	const struct {
		const char* label;
		BRect frame;
		window_type type;
		BPoint shownAt;
	} cases[] = {
		{ "inside", BRect(100, 100, 299, 199), B_TITLED_WINDOW, BPoint(100, 100) },
		{ "under the top panel", BRect(100, 10, 299, 109), B_TITLED_WINDOW, BPoint(100, 30) },
		{ "past the right and bottom", BRect(1200, 950, 1399, 1049), B_TITLED_WINDOW,
		    BPoint(1080, 900) },
		{ "far off, as a long cascade leaves it", BRect(4899, 4899, 5279, 4999), B_TITLED_WINDOW,
		    BPoint(899, 899) },
		{ "left of the screen", BRect(-50, 200, 149, 299), B_MODAL_WINDOW, BPoint(0, 200) },
		{ "larger than the area: its top left stays in", BRect(10, 10, 1409, 1109), B_TITLED_WINDOW,
		    BPoint(0, 30) },
		// Menus place themselves.
		{ "a menu", BRect(1200, 950, 1399, 1049), B_BORDERED_WINDOW, BPoint(1200, 950) },
	};
	for (const auto& c : cases) {
		BWindow* window = MakeWindow<BWindow>(c.frame, c.label, c.type, 0);
		BRect shown = ShowAndGetFrame(window);
		EXPECT_EQ(shown.LeftTop(), c.shownAt) << c.label;
		EXPECT_EQ(shown.Width(), c.frame.Width()) << c.label;
		window->Lock();
		EXPECT_EQ(window->Frame().LeftTop(), c.shownAt) << c.label;
		window->Unlock();
	}
}

TEST_F(WindowPlacementTest, AnOwnedWindowShowsOverItsOwnerAndTheScreenKnowsWhose)
{
	BWindow* owner
	    = MakeWindow<BWindow>(BRect(500, 400, 899, 699), "Ada Lovelace", B_TITLED_WINDOW, 0);
	ShowAndGetFrame(owner);
	BWindow* owned = MakeWindow<BWindow>(BRect(0, 0, 199, 99), "", B_MODAL_WINDOW, 0);
	owner->Lock();
	owned->SetOwner(owner);
	owner->Unlock();
	BRect shown = ShowAndGetFrame(owned);
	// Centred across, a third of the way down.
	EXPECT_EQ(shown.LeftTop(), BPoint(600, 466));
	EXPECT_EQ(fBackend->Layout(Surface(owned)).owner, Surface(owner));
	EXPECT_EQ(fBackend->Layout(Surface(owner)).owner, 0);
	EXPECT_EQ(fBackend->SurfaceTitle(Surface(owned)), "Ada Lovelace")
	    << "an untitled window takes its owner's title";

	BWindow* untitled = MakeWindow<BWindow>(BRect(10, 10, 109, 109), "", B_TITLED_WINDOW, 0);
	ShowAndGetFrame(untitled);
	EXPECT_EQ(fBackend->SurfaceTitle(Surface(untitled)), kDisplayAppName);
}

TEST_F(WindowPlacementTest, AnOwnerNearTheEdgeKeepsItsWindowOnScreen)
{
	BWindow* owner = MakeWindow<BWindow>(BRect(1180, 900, 1279, 1023), "Edge", B_TITLED_WINDOW, 0);
	ShowAndGetFrame(owner);
	BWindow* owned = MakeWindow<BWindow>(BRect(0, 0, 299, 149), "Question", B_MODAL_WINDOW, 0);
	owner->Lock();
	owned->SetOwner(owner);
	owner->Unlock();
	BRect shown = ShowAndGetFrame(owned);
	EXPECT_EQ(shown.RightBottom(), BPoint(1279, 1023));
}

} // namespace
