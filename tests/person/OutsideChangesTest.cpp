// A person window and what other programs save into its file meanwhile (a
// sync, an import, a second editor): fields the user left alone show the
// new values, typed ones stay, and a save keeps both instead of failing or
// writing the others' values over.
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include "PeopleWindowTestSupport.h"
#include "base/MessageCodes.h"
#include "person/PeopleView.h"
#include "person/PeopleWindow.h"
#include "person/TTextControl.h"

using namespace person_test;

namespace {

enum class Outside { kInPlace, kReplacedWhole };

class OutsideChangesTest : public PersonFixture, public testing::WithParamInterface<Outside> {
protected:
	void SetUp() override
	{
		PersonFixture::SetUp();
		std::filesystem::create_directories(Home() + "/people");
		fPath = MakePersonFile("people/Ada",
		    { { "META:name", "Ada" }, { "META:city", "Paris" }, { "META:hphone", "1" } });
	}

	// Another program saves these values, the way it would.
	void SaveOutside(const std::map<std::string, std::string>& fields)
	{
		if (GetParam() == Outside::kInPlace) {
			for (const auto& [name, value] : fields) {
				std::string stored = value + '\0';
				ASSERT_EQ(setxattr(fPath.c_str(), ("user." + name).c_str(), stored.data(),
				              stored.size(), 0),
				    0);
			}
			return;
		}
		std::map<std::string, std::string> whole
		    = { { "META:name", "Ada" }, { "META:city", "Paris" }, { "META:hphone", "1" } };
		for (const auto& [name, value] : fields)
			whole[name] = value;
		std::string written = MakePersonFile("people/.Ada.written", whole);
		ASSERT_EQ(std::rename(written.c_str(), fPath.c_str()), 0);
	}

	std::string Shown(PeopleWindow* window, int32 index)
	{
		return Locked(window, [&] { return std::string(window->View()->GetField(index)); });
	}

	std::string Stored(const char* attribute)
	{
		std::string value;
		ReadXattr(fPath, attribute, &value);
		return value.substr(0, value.find('\0'));
	}

	std::string fPath;
};

TEST_P(OutsideChangesTest, UntouchedFieldsFollowTypedOnesStayAndTheSaveKeepsBoth)
{
	PeopleWindow* window = OpenWindow(fPath);
	Locked(window, [&] {
		window->View()->FieldAt(kFieldHomePhone)->SetText("2");
		return 0;
	});
	SaveOutside({ { "META:city", "London" }, { "META:hphone", "3" } });
	window->PostMessage(PeopleWindow::kMsgFilesMayHaveChanged);
	headless::Flush(window);
	EXPECT_EQ(Shown(window, kFieldCity), "London");
	EXPECT_EQ(Shown(window, kFieldHomePhone), "2") << "what the user typed was replaced";
	EXPECT_TRUE(Locked(window, [&] { return window->View()->CheckSave(); }));

	window->PostMessage(kMsgSave);
	headless::Flush(window);
	EXPECT_EQ(Stored("META:city"), "London") << "the other program's value was written over";
	EXPECT_EQ(Stored("META:hphone"), "2");
	EXPECT_EQ(Stored("META:name"), "Ada");
	EXPECT_FALSE(Locked(window, [&] { return window->View()->CheckSave(); }));
	headless::Quit(window);
}

TEST_P(OutsideChangesTest, AnUnchangedWindowShowsTheNewValuesWhenActivated)
{
	PeopleWindow* window = OpenWindow(fPath);
	SaveOutside({ { "META:city", "Rome" } });
	headless::Start()->InjectActivated(headless::Surface(window), true);
	headless::Flush(window);
	EXPECT_EQ(Shown(window, kFieldCity), "Rome");
	// Taken as saved: nothing to ask about at close.
	EXPECT_FALSE(Locked(window, [&] { return window->View()->CheckSave(); }));
	EXPECT_EQ(Locked(window, [&] { return std::string(window->Title()); }).rfind('*', 0),
	    std::string::npos);
	headless::Quit(window);
}

INSTANTIATE_TEST_SUITE_P(Ways, OutsideChangesTest,
    testing::Values(Outside::kInPlace, Outside::kReplacedWhole),
    [](const testing::TestParamInfo<Outside>& info) {
	    return info.param == Outside::kInPlace ? "InPlace" : "ReplacedWhole";
    });

// A file the user renamed away is still the window's; whatever took its
// old name is another person and is neither shown nor written.
TEST_F(PersonFixture, ARenamedFileIsNotConfusedWithTheOneThatTookItsName)
{
	std::filesystem::create_directories(Home() + "/people");
	std::string path = MakePersonFile("people/Ada", { { "META:name", "Ada" } });
	PeopleWindow* window = OpenWindow(path);
	ASSERT_EQ(std::rename(path.c_str(), (Home() + "/people/Ada L").c_str()), 0);
	MakePersonFile("people/Ada", { { "META:name", "Other" }, { "META:city", "Berlin" } });
	window->PostMessage(PeopleWindow::kMsgFilesMayHaveChanged);
	Locked(window, [&] {
		window->View()->FieldAt(kFieldHomePhone)->SetText("5");
		return 0;
	});
	headless::Flush(window);
	EXPECT_EQ(
	    Locked(window, [&] { return std::string(window->View()->GetField(kFieldCity)); }), "");
	window->PostMessage(kMsgSave);
	EXPECT_NE(DismissAlert().find("Could not save"), std::string::npos);
	std::string phone;
	EXPECT_FALSE(ReadXattr(path, "META:hphone", &phone)) << "the other person was written over";
	headless::Quit(window);
}

} // namespace
