// Installs the build into a temporary DESTDIR and checks the tree a desktop
// expects: program, launcher, file type, icons, metainfo and manual.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

int
RunQuietly(const std::string& command)
{
	int status = std::system((command + " >/dev/null 2>&1").c_str());
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool
Have(const char* tool)
{
	return RunQuietly(std::string("command -v ") + tool) == 0;
}

std::string
ReadFile(const fs::path& path)
{
	std::ifstream in(path);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

class InstallTest : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sRoot = fs::temp_directory_path() / ("zem-install-" + std::to_string(getpid()));
		fs::remove_all(sRoot);
		sStatus = RunQuietly(
		    "DESTDIR=" + sRoot.string() + " cmake --install " ZEM_BINARY_DIR " --prefix /usr");
	}
	static void TearDownTestSuite() { fs::remove_all(sRoot); }

	static fs::path Share() { return sRoot / "usr/share"; }

	static fs::path sRoot;
	static int sStatus;
};

fs::path InstallTest::sRoot;
int InstallTest::sStatus = -1;

} // namespace

TEST_F(InstallTest, EveryFileIsInPlace)
{
	ASSERT_EQ(sStatus, 0);
	const char* files[] = {
		"usr/bin/people-zem",
		"usr/share/applications/org.peoplezem.PeopleZem.desktop",
		"usr/share/metainfo/org.peoplezem.PeopleZem.metainfo.xml",
		"usr/share/mime/packages/org.peoplezem.PeopleZem.xml",
		"usr/share/man/man1/people-zem.1",
		"usr/share/people-zem/application-x-person.attributes",
		"usr/share/icons/hicolor/16x16/apps/org.peoplezem.PeopleZem.png",
		"usr/share/icons/hicolor/32x32/apps/org.peoplezem.PeopleZem.png",
		"usr/share/icons/hicolor/48x48/apps/org.peoplezem.PeopleZem.png",
	};
	for (const char* file : files)
		EXPECT_TRUE(fs::is_regular_file(sRoot / file)) << file;
	// With a DESTDIR no cache of the live system may be touched or written.
	EXPECT_FALSE(fs::exists(Share() / "mime/mime.cache"));
	EXPECT_FALSE(fs::exists(Share() / "icons/hicolor/icon-theme.cache"));
}

TEST_F(InstallTest, DesktopEntryValidatesAndOpensPersonFiles)
{
	ASSERT_EQ(sStatus, 0);
	fs::path entry = Share() / "applications/org.peoplezem.PeopleZem.desktop";
	std::string text = ReadFile(entry);
	EXPECT_NE(text.find("Exec=people-zem %F\n"), std::string::npos);
	EXPECT_NE(text.find("MimeType=application/x-person;\n"), std::string::npos);
	EXPECT_NE(text.find("Categories=Office;ContactManagement;\n"), std::string::npos);
	EXPECT_NE(text.find("StartupWMClass=people-zem\n"), std::string::npos);
	EXPECT_NE(text.find("Actions=find-contacts;\n"), std::string::npos);
	EXPECT_NE(
	    text.find("[Desktop Action find-contacts]\nName=Find Contacts\nExec=people-zem --find\n"),
	    std::string::npos);
	if (!Have("desktop-file-validate"))
		GTEST_SKIP() << "desktop-file-validate is not installed";
	EXPECT_EQ(RunQuietly("desktop-file-validate " + entry.string()), 0);
}

TEST_F(InstallTest, MetainfoValidates)
{
	ASSERT_EQ(sStatus, 0);
	if (!Have("appstreamcli"))
		GTEST_SKIP() << "appstreamcli is not installed";
	EXPECT_EQ(RunQuietly("appstreamcli validate --no-net "
	              + (Share() / "metainfo/org.peoplezem.PeopleZem.metainfo.xml").string()),
	    0);
}

TEST_F(InstallTest, MimePackageDeclaresPersonFiles)
{
	ASSERT_EQ(sStatus, 0);
	fs::path package = Share() / "mime/packages/org.peoplezem.PeopleZem.xml";
	std::string text = ReadFile(package);
	EXPECT_NE(text.find("type=\"application/x-person\""), std::string::npos);
	if (!Have("update-mime-database"))
		GTEST_SKIP() << "update-mime-database is not installed";
	// Building a database from the package proves it parses.
	fs::path scratch = sRoot / "mime-check";
	fs::create_directories(scratch / "packages");
	fs::copy_file(package, scratch / "packages/org.peoplezem.PeopleZem.xml");
	EXPECT_EQ(RunQuietly("update-mime-database " + scratch.string()), 0);
	EXPECT_TRUE(fs::exists(scratch / "application/x-person.xml"));
}

TEST_F(InstallTest, ManualPageFormats)
{
	ASSERT_EQ(sStatus, 0);
	if (!Have("man"))
		GTEST_SKIP() << "man is not installed";
	EXPECT_EQ(RunQuietly("man -l " + (Share() / "man/man1/people-zem.1").string()), 0);
}
