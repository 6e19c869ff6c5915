// The contacts window in the real program: people-zem --find shows every
// contact, typing narrows the list, Enter opens the person it left, and
// Ctrl+O in that person window brings the one contacts window back; closed
// as the last window, it ends the program.
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "EndToEndFixture.h"

namespace {

using namespace e2e;

class ContactsEndToEnd : public EndToEndFixture {
protected:
	void MakePerson(const std::string& file, const std::string& name)
	{
		std::string folder = Home() + "/people";
		mkdir(folder.c_str(), 0755);
		std::string path = folder + "/" + file;
		std::ofstream(path).close();
		std::string value = name + '\0';
		ASSERT_EQ(setxattr(path.c_str(), "user.META:name", value.data(), value.size(), 0), 0);
	}
};

TEST_F(ContactsEndToEnd, TypeAndEnterOpensTheRightPerson)
{
	MakePerson("anna", "Anna Berg");
	MakePerson("jose", "José Núñez");
	MakePerson("kim", "Kim Lee");
	Start({ "--find" });
	std::string contacts = FindWindow("Contacts");
	ASSERT_FALSE(contacts.empty()) << Describe();
	EXPECT_TRUE(FindWindows("New Person").empty()) << "--find opens no empty person";
	Key(contacts, "j o s e");
	Key(contacts, "Return");
	std::string person = FindWindow("jose");
	ASSERT_FALSE(person.empty()) << Describe();
	EXPECT_TRUE(FindWindows("anna").empty());
	EXPECT_TRUE(FindWindows("kim").empty());
	Key(person, "ctrl+o");
	EXPECT_TRUE(WaitForIdle());
	EXPECT_EQ(FindWindows("Contacts").size(), 1u) << Describe();
}

TEST_F(ContactsEndToEnd, EscapeOnTheLastWindowEndsTheProgram)
{
	MakePerson("anna", "Anna Berg");
	Start({ "--find" });
	std::string contacts = FindWindow("Contacts");
	ASSERT_FALSE(contacts.empty()) << Describe();
	Key(contacts, "Escape");
	EXPECT_TRUE(WaitForExit()) << "the program went on without a window\n" << Describe();
}

} // namespace
