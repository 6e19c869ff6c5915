// What a start loads: a person window needs neither ICU nor what a sync
// needs (network, TLS, XML, the keyring), which the sync program loads for
// itself; ICU comes in with the first contact list, which sorts and finds
// with it.
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "EndToEndFixture.h"

namespace {

using namespace e2e;

class StartupEndToEnd : public EndToEndFixture {
protected:
	std::string Maps()
	{
		std::ifstream file("/proc/" + std::to_string(fPid) + "/maps");
		std::stringstream text;
		text << file.rdbuf();
		return text.str();
	}
};

TEST_F(StartupEndToEnd, APersonWindowLoadsNoSyncOrUnicodeLibraryTheContactsWindowLoadsUnicode)
{
	Start({});
	std::string person = FindWindow("New Person");
	ASSERT_FALSE(person.empty()) << Describe();
	ASSERT_TRUE(WaitForIdle());
	std::string maps = Maps();
	ASSERT_NE(maps.find("/people-zem"), std::string::npos) << maps;
	for (const char* library : { "libcurl", "libssl", "libgnutls", "libxml2", "libsecret",
	         "libicuuc", "libicui18n", "people-zem-unicode" })
		EXPECT_EQ(maps.find(library), std::string::npos) << library << " is loaded";

	Key(person, "ctrl+o");
	ASSERT_FALSE(FindWindow("Contacts").empty()) << Describe();
	maps = Maps();
	for (const char* library : { "people-zem-unicode.so", "libicui18n" })
		EXPECT_NE(maps.find(library), std::string::npos) << library << " is not loaded";
	EXPECT_EQ(maps.find("libcurl"), std::string::npos);
}

} // namespace
