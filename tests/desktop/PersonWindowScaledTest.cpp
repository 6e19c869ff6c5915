// The person window on a screen of twice the density, written to
// screenshots/person-window-2x.png: the same layout as at 1, every line,
// bevel and icon pixel a sharp 2 x 2 block, and text drawn at twice the
// size rather than enlarged.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <server/DisplayServer.h>
#include <storage/Node.h>

#include "common/Headless.h"
#include "common/ScratchHome.h"
#include "person/PeopleWindow.h"
#include "prefs/Preferences.h"

namespace {

const std::map<std::string, std::string> kSample = { { "META:name", "Jane Doe" },
	{ "META:nickname", "JD" }, { "META:company", "Be Inc." }, { "META:address", "1 Main Street" },
	{ "META:city", "Menlo Park" }, { "META:state", "CA" }, { "META:zip", "94025" },
	{ "META:country", "USA" }, { "META:hphone", "555-0100" }, { "META:wphone", "555-0199" },
	{ "META:email", "jane@example.org" }, { "META:url", "http://example.org" },
	{ "META:group", "Friends,Work" } };

struct Shot {
	int32 width = 0;
	int32 height = 0;
	std::vector<uint32> pixels;

	uint32 At(int32 x, int32 y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

class PersonWindowScaledTest : public testing::Test {
protected:
	void SetUp() override
	{
		fBackend = headless::Start();
		ASSERT_NE(fBackend, nullptr);
		fApp = std::make_unique<BApplication>(
		    "application/x-vnd.zem-desktoptest", B_MULTIPLE_LAUNCH);
		gPrefs = new Preferences;
	}

	void TearDown() override
	{
		for (BWindow* window : fWindows)
			headless::Quit(window);
		DisplayServer::Default()->SetScale(0);
		delete gPrefs;
		gPrefs = nullptr;
		fApp.reset();
	}

	std::string MakePersonFile(const std::string& name) const
	{
		std::string path = fScratch.Home() + "/" + name;
		std::ofstream(path, std::ios::binary).flush();
		BNode node(path.c_str());
		for (const auto& [attribute, text] : kSample)
			node.WriteAttr(attribute.c_str(), B_STRING_TYPE, 0, text.c_str(), text.size() + 1);
		return path;
	}

	// The window for the file at the factor, as the screen shows it.
	Shot Show(const std::string& path, int32 scale, PeopleWindow** shown = nullptr)
	{
		DisplayServer::Default()->SetScale(scale);
		entry_ref ref;
		get_ref_for_path(path.c_str(), &ref);
		PeopleWindow* window = new PeopleWindow(BRect(19, 19, 400, 100), "Jane Doe", &ref);
		fWindows.push_back(window);
		window->Show();
		EXPECT_EQ(headless::Flush(window), B_OK);
		Shot shot;
		shot.pixels = fBackend->Pixels(headless::Surface(window), &shot.width, &shot.height);
		if (shown != nullptr)
			*shown = window;
		return shot;
	}

	HeadlessBackend* fBackend = nullptr;
	std::unique_ptr<BApplication> fApp;
	std::vector<BWindow*> fWindows;
	ScratchHome fScratch { "person-2x" };
	TestReaper fReaper { 60, "the person window at 2x" };
};

TEST_F(PersonWindowScaledTest, TwiceTheDensityKeepsTheLayoutAndStaysSharp)
{
	std::string path = MakePersonFile("Jane Doe");
	Shot plain = Show(path, 1);
	PeopleWindow* window = nullptr;
	Shot scaled = Show(path, 2, &window);
	ASSERT_NE(window, nullptr);
	std::string picture = std::string(ZEM_BINARY_DIR) + "/screenshots/person-window-2x.png";
	std::filesystem::create_directories(std::filesystem::path(picture).parent_path());
	EXPECT_EQ(headless::SavePNG(window, picture), B_OK) << picture;

	ASSERT_GT(plain.width, 100);
	EXPECT_EQ(scaled.width, 2 * plain.width);
	EXPECT_EQ(scaled.height, 2 * plain.height);
	// Blocks that repeat their pixel at 1 exactly are everything but text;
	// blocks with more than one value inside show text drawn at the larger
	// size. A blurred enlargement would have neither.
	int32 same = 0;
	int32 finer = 0;
	for (int32 y = 0; y < plain.height; y++) {
		for (int32 x = 0; x < plain.width; x++) {
			uint32 a = scaled.At(2 * x, 2 * y);
			bool uniform = a == scaled.At(2 * x + 1, 2 * y) && a == scaled.At(2 * x, 2 * y + 1)
			    && a == scaled.At(2 * x + 1, 2 * y + 1);
			same += uniform && a == plain.At(x, y);
			finer += !uniform;
		}
	}
	int32 blocks = plain.width * plain.height;
	EXPECT_GT(same, blocks * 85 / 100) << same << " of " << blocks << " blocks repeat the 1x pixel";
	EXPECT_GT(finer, blocks / 100) << "no text at the larger size";
}

} // namespace
