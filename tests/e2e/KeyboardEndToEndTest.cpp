// The real program by keyboard under real X input: typing into a window
// that has just opened, the menus by F10 and Alt, and the one focus mark
// the screen shows after Tab.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "EndToEndFixture.h"
#include "base/PersonFields.h"

namespace {

using namespace e2e;

// The focus colour as the X server holds it.
constexpr uint32 kFocusMark = 0xFF0000E5u;

class KeyboardEndToEnd : public EndToEndFixture {
protected:
	// A key to whichever window holds the input focus now.
	void PressKey(const std::string& key)
	{
		Xdo("key " + key);
		WaitForIdle();
	}

	// The rows of the person window whose text box shows the focus mark.
	std::vector<int> MarkedRows(const std::string& window)
	{
		const PersonWindowLayout layout = PersonLayout(window);
		XWindowImage image = Capture(window);
		std::vector<int> rows;
		for (int row = 0; row < kPersonFieldCount; row++) {
			BRect box = layout.boxes[row].InsetByCopy(-2, -2);
			bool marked = false;
			for (int32 y = int32(box.top); y <= int32(box.bottom) && !marked; y++) {
				for (int32 x = int32(box.left); x <= int32(box.right) && !marked; x++)
					marked = image.Pixel(x, y) == kFocusMark;
			}
			if (marked)
				rows.push_back(row);
		}
		return rows;
	}
};

TEST_F(KeyboardEndToEnd, TypingRightAfterOpeningFillsTheName)
{
	Start({});
	std::string window = FindWindow("New Person");
	ASSERT_FALSE(window.empty()) << "no person window on " << fXvfb.Display();
	// No click first: the name field has the focus from the start.
	Key(window, "B o b");
	ASSERT_TRUE(WaitForTitle(window, "*New Person")) << Describe();
	// The save panel proposes the name typed.
	SaveNewPerson(window);
	std::string path = Home() + "/people/Bob";
	EXPECT_TRUE(WaitUntil([&] {
		return Attributes(path).find("user.META:name=\"Bob\"") != std::string::npos;
	})) << Attributes(path);
}

TEST_F(KeyboardEndToEnd, F10AndAltOpenTheMenusAndTheArrowsAndEnterChoose)
{
	Start({});
	std::string window = FindWindow("New Person");
	ASSERT_FALSE(window.empty()) << "no person window on " << fXvfb.Display();
	Key(window, "F10");
	ASSERT_FALSE(FindWindow("File").empty()) << "F10 opened no menu\n" << Describe();
	// An open menu may hold the input focus itself: the next keys go to
	// whichever window has it, as the user's do.
	PressKey("Right");
	ASSERT_FALSE(FindWindow("Edit").empty()) << Describe();
	EXPECT_TRUE(WaitUntil([&] { return FindWindows("File").empty(); })) << Describe();
	PressKey("Escape");
	EXPECT_TRUE(WaitUntil([&] { return FindWindows("Edit").empty(); })) << Describe();

	// Alt with the title's first letter; nothing is typed into the name.
	Key(window, "alt+f");
	ASSERT_FALSE(FindWindow("File").empty()) << "Alt+F opened no menu\n" << Describe();
	PressKey("Escape");
	EXPECT_TRUE(WaitUntil([&] { return FindWindows("File").empty(); })) << Describe();
	EXPECT_EQ(Title(window), "New Person") << "Alt+F typed into the field";

	// Misc, then its first item, Preferences.
	Key(window, "alt+m");
	ASSERT_FALSE(FindWindow("Misc").empty()) << Describe();
	PressKey("Return");
	EXPECT_FALSE(FindWindow("Preferences").empty()) << "Enter chose nothing\n" << Describe();
}

TEST_F(KeyboardEndToEnd, AfterTabOnlyTheFocusedFieldShowsTheMark)
{
	Start({});
	std::string window = FindWindow("New Person");
	ASSERT_FALSE(window.empty()) << "no person window on " << fXvfb.Display();
	const PersonWindowLayout layout = PersonLayout(window);
	Click(window, Centre(layout.boxes[0]));
	EXPECT_EQ(MarkedRows(window), std::vector<int> { 0 }) << Describe();
	Key(window, "Tab");
	Key(window, "Tab");
	EXPECT_EQ(MarkedRows(window), std::vector<int> { 2 }) << Describe();
	Key(window, "shift+Tab");
	EXPECT_EQ(MarkedRows(window), std::vector<int> { 1 }) << Describe();
}

} // namespace
