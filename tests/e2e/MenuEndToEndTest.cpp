// Menus of the real program under real X input: a click on a title of a
// window that has the input focus opens the menu, and it stays open.
#include <gtest/gtest.h>

#include "EndToEndFixture.h"

namespace {

using namespace e2e;

class MenuEndToEnd : public EndToEndFixture { };

TEST_F(MenuEndToEnd, MenuOpensAtTheFirstClickOfAFocusedWindow)
{
	const MenuLabels titles = { "File", "Edit", "Misc" };
	Start({});
	std::string window = FindWindow("New Person");
	ASSERT_FALSE(window.empty()) << "no person window on " << fXvfb.Display();
	for (int title = 0; title < int(titles.size()); title++) {
		SCOPED_TRACE(titles[size_t(title)]);
		Xdo("windowfocus --sync " + window);
		BRect frame = MenuBarItemFrame(titles, title);
		Click(window, BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
		std::string menu = FindWindow(titles[size_t(title)], 2);
		ASSERT_FALSE(menu.empty()) << "the menu did not open, or closed at once";
		snooze(300000);
		EXPECT_EQ(FindWindows(titles[size_t(title)]).size(), 1u) << "the menu closed by itself";
		Key(window, "Escape");
		ASSERT_TRUE(WaitUntil([&] { return FindWindows(titles[size_t(title)]).empty(); }));
	}
}

} // namespace
