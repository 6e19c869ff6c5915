// The language pop-up from a list of names: the list's order, no sorting,
// and a mark only where a label is the current language.
#include "prefs/LanguageMenu.h"

#include <gtest/gtest.h>
#include <memory>

#include <interface/MenuItem.h>
#include <interface/PopUpMenu.h>

namespace {

TEST(LanguageMenuTest, ItemsKeepTheOrderGivenAndOnlyTheCurrentOneIsMarked)
{
	struct Case {
		const char* current;
		int32 marked;
	};
	const std::vector<std::string> names = { "English", "zz", "Deutsch", "zz" };
	// The first of two items with the current label is the marked one.
	for (Case c : { Case { "English", 0 }, Case { "zz", 1 }, Case { "Deutsch", 2 },
	         Case { "Klingon", -1 }, Case { "", -1 } }) {
		std::unique_ptr<BPopUpMenu> menu(MakeLanguageMenu("preference", names, c.current));
		ASSERT_EQ(menu->CountItems(), 4) << c.current;
		for (int32 i = 0; i < 4; i++)
			EXPECT_EQ(menu->ItemAt(i)->Label(), names[size_t(i)]) << c.current << " " << i;
		EXPECT_EQ(menu->FindMarkedIndex(), c.marked) << c.current;
	}
}

} // namespace
