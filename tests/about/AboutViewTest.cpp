// The about box on the in-memory screen: its title follows the language,
// its one line fits, and the icon takes new random colours on every third
// pulse without ever using the transparent index.
#include "about/AboutView.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <app/Messenger.h>
#include <interface/Bitmap.h>
#include <interface/Window.h>

#include "about/AboutWindow.h"
#include "base/MessageCodes.h"
#include "common/Headless.h"
#include "common/ReferenceImage.h"
#include "icon/PeopleBitmapCreator.h"
#include "prefs/Preferences.h"
#include "prefs/SettingsFolderFixture.h"

namespace {

constexpr uint8 kTransparentIndex = 255;
// Half a second, in microseconds.
constexpr bigtime_t kPulseRate = 500000;

// Runs f with the looper locked. The result is returned by value and the lock released only after
// it is made, so callers can use it without the lock. The guard unlocks on every way out of f, and
// works for an f that returns nothing.
template <typename F>
auto
Locked(BLooper* looper, F f)
{
	looper->Lock();
	struct Unlocker {
		BLooper* looper;
		~Unlocker() { looper->Unlock(); }
	} unlocker { looper };
	return f();
}

// Runs f and throws away what it prints to standard output. Calls must not nest, as googletest
// allows one stdout capture at a time.
template <typename F>
auto
Quietly(F f)
{
	testing::internal::CaptureStdout();
	struct Release {
		~Release() { testing::internal::GetCapturedStdout(); }
	} release;
	return f();
}

std::vector<uint8>
BitsOf(const BBitmap* bitmap)
{
	// No bitmap gives an empty vector, so a test's size check fails instead of the copy crashing.
	if (bitmap == nullptr)
		return {};
	const auto* bits = static_cast<const uint8*>(bitmap->Bits());
	return std::vector<uint8>(bits, bits + bitmap->BitsLength());
}

// Gives each test a settings folder, the headless screen, fresh preferences and a clock that moves
// only when Pulse is called. The order matters: Preferences is made after the folder and screen
// are set up, and deleted only once the window is gone.
class AboutViewTest : public SettingsFolderFixture {
protected:
	void SetUp() override
	{
		SettingsFolderFixture::SetUp();
		ASSERT_NE(headless::Start(), nullptr);
		gPrefs = Quietly([] { return new Preferences; });
	}

	void TearDown() override
	{
		if (fWindow != nullptr) {
			// The messenger is made while the window still exists; afterwards it is the only way
			// to ask whether the window is gone, as fWindow may then dangle.
			BMessenger messenger(fWindow);
			headless::Quit(fWindow);
			EXPECT_TRUE(WaitUntil([&] { return !messenger.IsValid(); }));
		}
		Quietly([] { delete gPrefs; });
		gPrefs = nullptr;
		SettingsFolderFixture::TearDown();
	}

	// Opens the box on the test's clock, as the application would.
	void Open()
	{
		fWindow = new AboutWindow();
		// Set before Show, so the window never runs on the real clock.
		fWindow->SetClock([this] { return fNow.load(); });
		fView = dynamic_cast<AboutView*>(fWindow->FindView("AboutView"));
		ASSERT_NE(fView, nullptr);
		fWindow->Show();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	void Pulse()
	{
		fNow += kPulseRate;
		fWindow->ClockChanged();
		ASSERT_EQ(headless::Flush(fWindow), B_OK);
	}

	std::vector<uint8> IconBits()
	{
		return Locked(fWindow, [&] { return BitsOf(fView->Picture()); });
	}

	// The presented pixels where the icon sits.
	std::vector<uint32> IconOnScreen()
	{
		std::vector<uint32> pixels;
		// 10 to 41 inclusive is 32 pixels each way, the size of the large icon.
		for (int32 y = 10; y <= 41; y++) {
			for (int32 x = 10; x <= 41; x++)
				pixels.push_back(headless::Pixel(fWindow, x, y));
		}
		return pixels;
	}

	TestReaper fReaper { 60, "an about box test" };
	// Atomic because the window's thread may read the clock while the test moves it on.
	std::atomic<bigtime_t> fNow { 1000000 };
	AboutWindow* fWindow = nullptr;
	AboutView* fView = nullptr;

private:
};

TEST_F(AboutViewTest, TheIconChangesOnEveryThirdPulse)
{
	Open();
	std::vector<uint8> icon = IconBits();
	ASSERT_EQ(icon.size(), 32u * 32u);
	std::vector<uint32> shown = IconOnScreen();
	// Changes are due at pulses 3, 6 and 9, and the view's count runs 1, 2, 0. Each round compares
	// with the pulse before, both in the bitmap and on the screen, so a new icon that is not drawn
	// fails too.
	for (int32 pulse = 1; pulse <= 9; pulse++) {
		Pulse();
		bool expectChange = pulse % 3 == 0;
		std::vector<uint8> now = IconBits();
		std::vector<uint32> nowShown = IconOnScreen();
		EXPECT_EQ(now != icon, expectChange) << "pulse " << pulse;
		EXPECT_EQ(nowShown != shown, expectChange) << "pulse " << pulse << " on the screen";
		EXPECT_EQ(Locked(fWindow, [&] { return fView->PulseCount(); }), pulse % 3)
		    << "pulse " << pulse;
		icon = now;
		shown = nowShown;
	}
}

TEST_F(AboutViewTest, TheRandomColoursNeverUseTheTransparentIndex)
{
	Open();
	// The plain icon serves as the mask: random colours may change the person's pixels but not
	// which pixels are transparent.
	std::unique_ptr<BBitmap> plain(
	    PeopleBitmapCreator().CreateBitmap(PeopleBitmapCreator::kLargeIcon));
	std::vector<uint8> outline = BitsOf(plain.get());
	ASSERT_EQ(outline.size(), 32u * 32u);
	for (int32 change = 0; change < 200; change++) {
		std::vector<uint8> icon = IconBits();
		ASSERT_EQ(icon.size(), outline.size());
		for (size_t i = 0; i < icon.size(); i++) {
			// Transparent exactly where the person is not.
			ASSERT_EQ(icon[i] == kTransparentIndex, outline[i] == kTransparentIndex)
			    << "pixel " << i << " of icon " << change;
		}
		// Calls Pulse directly under the lock, without moving the clock; kPulsesPerChange calls
		// bring the next set of colours.
		Locked(fWindow, [&] {
			for (int32 pulse = 0; pulse < AboutView::kPulsesPerChange; pulse++)
				fView->Pulse();
		});
	}
}

TEST_F(AboutViewTest, TheTitleFollowsTheLanguageAndTheTextDoesNot)
{
	struct Case {
		const char* language;
		const char* file;
		const char* title;
	} cases[] = {
		{ "English", nullptr, "About" },
		{ "Testish", "\"AboutWindow\" = \"Über dieses Programm\"\n", "Über dieses Programm" },
		{ "Empty", "# no texts\n", "About" },
	};
	for (const Case& c : cases) {
		if (c.file != nullptr)
			WriteFile(LanguageFolder() + "/" + c.language, c.file);
		Quietly([&] { gPrefs->LoadLanguage(c.language); });
		Open();
		EXPECT_STREQ(
		    Locked(fWindow, [&] { return std::string(fWindow->Title()); }).c_str(), c.title)
		    << c.language;
		BMessenger messenger(fWindow);
		headless::Quit(fWindow);
		EXPECT_TRUE(WaitUntil([&] { return !messenger.IsValid(); }));
		// The window is already gone, so TearDown must not quit it again.
		fWindow = nullptr;
	}
	// The 16 characters compared are exactly the name and version; what follows them is left open.
	EXPECT_EQ(std::strncmp(AboutView::AboutText(), "People.zem v0.2a", 16), 0);
	EXPECT_EQ(std::strchr(AboutView::AboutText(), '\n'), nullptr);
}

TEST_F(AboutViewTest, TheWindowIsSmallFixedAndHoldsTheWholeLine)
{
	Open();
	Locked(fWindow, [&] {
		EXPECT_EQ(fWindow->Frame().LeftTop(), BPoint(40, 40));
		EXPECT_EQ(fWindow->Bounds().Height(), 60);
		// Wider only when the system font is.
		EXPECT_GE(fWindow->Bounds().Width(), 260);
		// The text starts at 40 and leaves 10 after it: text 230 wide needs 280, while text 200
		// wide would need 250 and gets the minimum of 260.
		EXPECT_EQ(fWindow->Bounds().Width(),
		    std::max(260.0f, 40 + std::ceil(fView->StringWidth(AboutView::AboutText())) + 10));
		EXPECT_EQ(fWindow->Flags(), 0x80042u);
		EXPECT_EQ(fWindow->Type(), B_TITLED_WINDOW);
		EXPECT_EQ(fView->Frame(), fWindow->Bounds());
		EXPECT_TRUE(fView->Flags() & B_PULSE_NEEDED);
		float textRight = 40 + fView->StringWidth(AboutView::AboutText());
		EXPECT_LE(textRight, fWindow->Bounds().right);
	});
}

// The clock stands still here, so a changed icon could only come from the posted messages.
TEST_F(AboutViewTest, BroadcastsAreIgnored)
{
	Open();
	std::vector<uint8> icon = IconBits();
	for (uint32 what : { kMsgTranslate, kMsgUpdatePreviousIcons })
		fWindow->PostMessage(what);
	ASSERT_EQ(headless::Flush(fWindow), B_OK);
	EXPECT_TRUE(BMessenger(fWindow).IsValid());
	EXPECT_EQ(IconBits(), icon);
}

TEST_F(AboutViewTest, Screenshot)
{
	Open();
	std::string folder = std::string(ZEM_BINARY_DIR) + "/screenshots";
	// The result is ignored since the folder may be there from an earlier run; if it is truly
	// missing, SavePNG reports it.
	mkdir(folder.c_str(), 0777);
	EXPECT_EQ(headless::SavePNG(fWindow, folder + "/about-box.png"), B_OK);
}

// No pulse is sent, so the image holds the first colours drawn. Seeding has to come before Open,
// which is when they are drawn.
TEST_F(AboutViewTest, TheBoxAsItOpensMatchesItsReference)
{
	// The program never seeds the generator, which is the same as seed 1:
	// the colours a fresh start shows, whatever this process drew before.
	srand(1);
	Open();
	EXPECT_TRUE(reference::MatchesReference(fWindow, "about-window"));
}

} // namespace
