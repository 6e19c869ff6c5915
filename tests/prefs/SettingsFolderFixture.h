// A fresh common settings folder for each test, in a scratch home that is
// removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "common/ScratchHome.h"

class SettingsFolderFixture : public testing::Test {
protected:
	// An empty root is a fatal failure, after which googletest skips the test body. Derived
	// fixtures call this before they use the folder.
	void SetUp() override { ASSERT_FALSE(fScratch.Root().empty()); }

	// The common settings folder.
	std::string Root() const { return fScratch.Config(); }
	std::string PeopleFolder() const { return Root() + "/People.zem"; }
	std::string SettingsFile() const { return PeopleFolder() + "/People.zem_settings"; }
	std::string LanguageFolder() const { return PeopleFolder() + "/Languages"; }

	// Creates the missing parent folders first, because an ofstream creates a file but no folders.
	// An existing file is replaced.
	void WriteFile(const std::string& path, const std::string& bytes) const
	{
		std::filesystem::create_directories(std::filesystem::path(path).parent_path());
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out << bytes;
	}

	// A file that can't be opened reads as an empty string, just like an empty file.
	static std::string ReadFile(const std::string& path)
	{
		std::ifstream in(path, std::ios::binary);
		std::ostringstream bytes;
		bytes << in.rdbuf();
		return bytes.str();
	}

private:
	ScratchHome fScratch { "prefs-test" };
};
