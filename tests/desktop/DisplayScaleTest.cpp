// The factor a high-density screen asks for, from the desktop's variables
// and the X resource Xft.dpi.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include <server/DisplayScale.h>
#include <server/HeadlessBackend.h>

#include "common/ScopedVariable.h"

namespace {

TEST(DisplayScaleTest, FactorsRoundUpFromThreeQuarters)
{
	const std::pair<const char*, int32> cases[] = {
		{ "1", 1 },
		{ "2", 2 },
		{ "3", 3 },
		{ " 2", 2 },
		{ "2\n", 2 },
		// 1.5 stays 1, so a window laid out for 1 still fits the screen.
		{ "1.25", 1 },
		{ "1.5", 1 },
		{ "1.74", 1 },
		{ "1.75", 2 },
		{ "2.5", 2 },
		{ "2.75", 3 },
		{ "0.5", 1 },
		{ "4", kMaxDisplayScale },
		{ "1e9", kMaxDisplayScale },
		{ "0", 0 },
		{ "-2", 0 },
		{ "", 0 },
		{ "two", 0 },
		{ "2x", 0 },
		{ "nan", 0 },
		{ "inf", 0 },
	};
	for (auto [text, expected] : cases)
		EXPECT_EQ(DisplayScaleForFactor(text), expected) << '"' << text << '"';
	EXPECT_EQ(DisplayScaleForFactor(nullptr), 0);
}

TEST(DisplayScaleTest, XftDpiComesFromItsOwnLine)
{
	// The figures fit a factor of dpi / 96 under the same rounding: 144 is 1.5 and stays 1, 168 is
	// 1.75 and becomes 2, 288 is 3.
	const std::pair<const char*, int32> cases[] = {
		{ "Xft.dpi:\t192\n", 2 },
		{ "Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1 },
		{ "Xft.dpi:\t168", 2 },
		{ "Xft.dpi: 288\n", 3 },
		{ "Xft.dpi:\t96\n", 1 },
		{ "Xft.dpi:\t192\r\n", 2 },
		// Not the resource, or not a number.
		{ "", 0 },
		{ "Xft.hinting:\t1\n", 0 },
		{ "xterm*Xft.dpi:\t192\n", 0 },
		{ "Xft.dpis:\t192\n", 0 },
		{ "Xft.dpi:\tlarge\n", 0 },
		{ "Xft.dpi:\t0\n", 0 },
		{ "Xft.dpi:", 0 },
	};
	for (auto [resources, expected] : cases)
		EXPECT_EQ(DisplayScaleForResources(resources), expected) << '"' << resources << '"';
	EXPECT_EQ(DisplayScaleForResources(nullptr), 0);
}

TEST(DisplayScaleTest, TheEnvironmentIsAskedGtkFirst)
{
	struct Case {
		const char* gdk;
		const char* qt;
		int32 expected;
	};
	// A GDK_SCALE that cannot be parsed counts as unset, so "nonsense" lets QT_SCALE_FACTOR
	// decide.
	const Case cases[] = {
		{ "2", nullptr, 2 },
		{ nullptr, "1.75", 2 },
		{ "3", "1", 3 },
		{ "nonsense", "2", 2 },
		{ nullptr, nullptr, 0 },
	};
	for (const Case& c : cases) {
		// Null unsets a value inherited from the desktop, and both variables are restored before
		// the next case.
		ScopedVariable gdk("GDK_SCALE", c.gdk);
		ScopedVariable qt("QT_SCALE_FACTOR", c.qt);
		EXPECT_EQ(DisplayScaleFromEnvironment(), c.expected)
		    << "GDK_SCALE " << (c.gdk ? c.gdk : "unset") << ", QT_SCALE_FACTOR "
		    << (c.qt ? c.qt : "unset");
	}
}

TEST(DisplayScaleTest, WithNothingToSayTheFactorIsOne)
{
	ScopedVariable gdk("GDK_SCALE", nullptr);
	ScopedVariable qt("QT_SCALE_FACTOR", nullptr);
	// With no display named there are no X resources to read, so asking for them and ignoring them
	// must agree.
	ScopedVariable display("DISPLAY", nullptr);
	EXPECT_EQ(XResourceString(), "");
	EXPECT_EQ(DetectDisplayScale(XResources::kAsk), 1);
	EXPECT_EQ(DetectDisplayScale(XResources::kIgnore), 1);
}

TEST(DisplayScaleTest, TheInMemoryScreenTakesItsFactorFromTheTestRun)
{
	// Unlike the parsing helpers, the backend has to end up with a real factor, so "bad" gives 1
	// here, not 0.
	const std::pair<const char*, int32> cases[]
	    = { { nullptr, 1 }, { "2", 2 }, { "3", 3 }, { "bad", 1 }, { "9", kMaxDisplayScale } };
	for (auto [value, expected] : cases) {
		ScopedVariable scale("ZEM_HEADLESS_SCALE", value);
		EXPECT_EQ(HeadlessBackend(100, 100).Scale(), expected) << (value ? value : "unset");
	}
}

} // namespace
