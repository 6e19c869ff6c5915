// The real program on a private X server, driven by real X input: start it
// with a name and a group, type into two fields, save through the panel,
// quit; the new file in ~/people carries the fourteen fields, the type and
// both icons; started again on that file, the values are back.
#include <gtest/gtest.h>
#include <string>

#include "EndToEndFixture.h"
#include "base/PersonFields.h"

namespace {

using namespace e2e;

class PeopleZemEndToEnd : public EndToEndFixture { };

TEST_F(PeopleZemEndToEnd, CreateSaveQuitAndOpenAgain)
{
	Start({ "META:name Jane Doe", "META:group Friends" });
	std::string window = FindWindow("New Person");
	ASSERT_FALSE(window.empty()) << "no person window on " << fXvfb.Display();
	TypeIntoRow(window, 0, " Smith");
	TypeIntoRow(window, 4, "Paris");
	ASSERT_TRUE(WaitForTitle(window, "*New Person"));

	// Ctrl+S on a new person opens the save panel with the name proposed.
	SaveNewPerson(window);
	std::string path = Home() + "/people/Jane Doe Smith";
	ASSERT_TRUE(WaitUntil([&] {
		return Attributes(path).find("user.META:city=\"Paris\"") != std::string::npos;
	})) << Attributes(path);
	ASSERT_TRUE(WaitForTitle(window, "Jane Doe Smith"));
	Key(window, "ctrl+q");
	ASSERT_TRUE(WaitForExit()) << "the program did not end by itself";

	std::string attributes = Attributes(path);
	for (const char* attribute : kPersonAttributes)
		EXPECT_NE(attributes.find(std::string("user.") + attribute + "="), std::string::npos)
		    << attribute;
	EXPECT_NE(attributes.find("user.META:name=\"Jane Doe Smith\""), std::string::npos)
	    << attributes;
	EXPECT_NE(attributes.find("user.META:group=\"Friends\""), std::string::npos) << attributes;
	EXPECT_NE(attributes.find("user.mime_type=\"application/x-person\""), std::string::npos)
	    << attributes;
	EXPECT_NE(attributes.find("user.BEOS:L:STD_ICON="), std::string::npos);
	EXPECT_NE(attributes.find("user.BEOS:M:STD_ICON="), std::string::npos);

	// Again, on the file: the title is the file's name; a save (which
	// writes every field from the window) keeps what was read back.
	Start({ path });
	window = FindWindow("Jane Doe Smith");
	ASSERT_FALSE(window.empty()) << "the file's window did not open\n" << Describe();
	TypeIntoRow(window, 1, "JD");
	ASSERT_TRUE(WaitForTitle(window, "*Jane Doe Smith"));
	Key(window, "ctrl+s");
	ASSERT_TRUE(WaitUntil([&] {
		return Attributes(path).find("user.META:nickname=\"JD\"") != std::string::npos;
	})) << Attributes(path);
	attributes = Attributes(path);
	EXPECT_NE(attributes.find("user.META:name=\"Jane Doe Smith\""), std::string::npos)
	    << attributes;
	EXPECT_NE(attributes.find("user.META:city=\"Paris\""), std::string::npos) << attributes;
	EXPECT_NE(attributes.find("user.META:group=\"Friends\""), std::string::npos) << attributes;
	ASSERT_TRUE(WaitForTitle(window, "Jane Doe Smith"));
	Key(window, "ctrl+q");
	EXPECT_TRUE(WaitForExit());
}

TEST_F(PeopleZemEndToEnd, WithoutADisplayItSaysSoAndFails)
{
	std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + Home() + "' '" + fProgram
	    + "' 2>&1; echo \"exit $?\"";
	std::string output = Output(command);
	EXPECT_NE(output.find("cannot open the display"), std::string::npos) << output;
	EXPECT_NE(output.find("exit 1"), std::string::npos) << output;
	EXPECT_EQ(Output("'" + fProgram + "' --version | head -n 1"),
	    std::string("people-zem (People.zem) ") + ZEM_VERSION);
	EXPECT_NE(Output("'" + fProgram + "' --help").find("Usage: people-zem"), std::string::npos);
}

} // namespace
