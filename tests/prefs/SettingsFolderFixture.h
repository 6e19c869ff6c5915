// A fresh common settings folder for each test: XDG_CONFIG_HOME points at
// a temporary folder that is removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

class SettingsFolderFixture : public testing::Test {
protected:
	void SetUp() override
	{
		const char* old = std::getenv("XDG_CONFIG_HOME");
		fHadOld = old != nullptr;
		fOld = fHadOld ? old : "";
		std::string pattern
		    = std::filesystem::temp_directory_path().string() + "/prefs-test-XXXXXX";
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		fRoot = pattern;
		setenv("XDG_CONFIG_HOME", fRoot.c_str(), 1);
	}

	void TearDown() override
	{
		if (fHadOld)
			setenv("XDG_CONFIG_HOME", fOld.c_str(), 1);
		else
			unsetenv("XDG_CONFIG_HOME");
		std::error_code ignored;
		std::filesystem::remove_all(fRoot, ignored);
	}

	const std::string& Root() const { return fRoot; }
	std::string PeopleFolder() const { return fRoot + "/People.zem"; }
	std::string SettingsFile() const { return PeopleFolder() + "/People.zem_settings"; }
	std::string LanguageFolder() const { return PeopleFolder() + "/Languages"; }

	void WriteFile(const std::string& path, const std::string& bytes) const
	{
		std::filesystem::create_directories(std::filesystem::path(path).parent_path());
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out << bytes;
	}

	static std::string ReadFile(const std::string& path)
	{
		std::ifstream in(path, std::ios::binary);
		std::ostringstream bytes;
		bytes << in.rdbuf();
		return bytes.str();
	}

private:
	std::string fRoot;
	std::string fOld;
	bool fHadOld = false;
};
