// Menus of the real program under real X input: a click on a title of a
// window that has the input focus opens the menu, and it stays open.
#include <gtest/gtest.h>

#include "EndToEndFixture.h"

namespace {

using namespace e2e;

class MenuEndToEnd : public EndToEndFixture { };

TEST_F(MenuEndToEnd, MenuOpensAtTheFirstClickOfAFocusedWindow)
{
	Start({});
	std::string window = FindWindow("New Person");
	ASSERT_FALSE(window.empty()) << "no person window on " << fXvfb.Display();
	const PersonWindowLayout layout = PersonLayout(window);
	ASSERT_FALSE(layout.menus.empty());
	for (size_t title = 0; title < layout.menus.size(); title++) {
		const std::string& name = layout.menus[title].title;
		SCOPED_TRACE(name);
		Xdo("windowfocus --sync " + window);
		WaitForIdle();
		std::string menu = OpenMenu(window, Centre(layout.titles[title]), name);
		ASSERT_FALSE(menu.empty()) << "the menu did not open, or closed at once\n" << Describe();
		// Once the program has handled the click and all it set off, and
		// sleeps, nothing is left that could close the menu.
		EXPECT_EQ(FindWindows(name).size(), 1u) << "the menu closed by itself\n" << Describe();
		Key(window, "Escape");
		ASSERT_TRUE(WaitUntil([&] { return FindWindows(name).empty(); }));
	}
}

} // namespace
