// Installs the build into a temporary DESTDIR and checks the tree a desktop
// expects: program, launcher, file type, icons, metainfo and manual.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>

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
		"usr/libexec/people-zem/people-zem-sync",
		"usr/share/applications/org.peoplezem.PeopleZem.desktop",
		"usr/share/metainfo/org.peoplezem.PeopleZem.metainfo.xml",
		"usr/share/mime/packages/org.peoplezem.PeopleZem.xml",
		"usr/share/man/man1/people-zem.1",
		"usr/share/people-zem/application-x-person.attributes",
		"usr/share/doc/people-zem/LICENSE",
	};
	for (const char* file : files)
		EXPECT_TRUE(fs::is_regular_file(sRoot / file)) << file;
	// With a DESTDIR no cache of the live system may be touched or written.
	EXPECT_FALSE(fs::exists(Share() / "mime/mime.cache"));
	EXPECT_FALSE(fs::exists(Share() / "icons/hicolor/icon-theme.cache"));
}

// The width and height a PNG file's header gives; 0 when it is not a PNG.
std::pair<uint32_t, uint32_t>
PngSize(const fs::path& path)
{
	std::string bytes = ReadFile(path);
	if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
		return { 0, 0 };
	auto number = [&](size_t at) {
		return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16
		    | uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
	};
	return { number(16), number(20) };
}

TEST_F(InstallTest, IconsOfEverySizeAreOrdinaryInstalledFiles)
{
	ASSERT_EQ(sStatus, 0);
	std::string manifest = ReadFile(fs::path(ZEM_BINARY_DIR) / "install_manifest.txt");
	for (uint32_t size : { 16u, 32u, 48u, 64u, 128u, 256u }) {
		std::string side = std::to_string(size) + "x" + std::to_string(size);
		std::string icon = "/usr/share/icons/hicolor/" + side + "/apps/org.peoplezem.PeopleZem.png";
		EXPECT_EQ(PngSize(sRoot / icon.substr(1)), std::make_pair(size, size)) << icon;
		EXPECT_NE(manifest.find(icon), std::string::npos) << icon << " is not in the manifest";
	}
	// Nothing runs at install time but the install itself: no program of
	// the build (which a cross build cannot run), no cache update.
	std::string script = ReadFile(fs::path(ZEM_BINARY_DIR) / "cmake_install.cmake");
	EXPECT_EQ(script.find("export-icons"), std::string::npos);
	EXPECT_EQ(script.find("update-"), std::string::npos);
}

TEST_F(InstallTest, TheLicenceIsMitAsTheMetainfoSays)
{
	ASSERT_EQ(sStatus, 0);
	std::string licence = ReadFile(sRoot / "usr/share/doc/people-zem/LICENSE");
	EXPECT_EQ(licence.rfind("MIT License\n", 0), 0u);
	EXPECT_NE(licence.find("Copyright (c) 2026 The People.zem developers"), std::string::npos);
	EXPECT_NE(ReadFile(Share() / "metainfo/org.peoplezem.PeopleZem.metainfo.xml")
	              .find("<project_license>MIT</project_license>"),
	    std::string::npos);
}

TEST_F(InstallTest, AppStreamComposesTheComponentWithItsIcons)
{
	ASSERT_EQ(sStatus, 0);
	if (RunQuietly("appstreamcli compose --help") != 0)
		GTEST_SKIP() << "the appstream-compose addon is not installed";
	fs::path result = sRoot.string() + "-compose";
	fs::remove_all(result);
	EXPECT_EQ(RunQuietly("appstreamcli compose --no-net --origin=people-zem --result-root="
	              + result.string() + " " + sRoot.string()),
	    0);
	fs::path catalogue = result / "usr/share/swcatalog";
	EXPECT_TRUE(fs::exists(catalogue / "xml/people-zem.xml.gz"));
	EXPECT_TRUE(fs::exists(catalogue / "icons/people-zem/64x64/org.peoplezem.PeopleZem.png"))
	    << "compose takes no icon below 64 pixels";
	EXPECT_FALSE(fs::exists(catalogue / "hints")) << "compose found faults";
	fs::remove_all(result);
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
	std::system(
	    ("LC_ALL=C.UTF-8 MANWIDTH=100 man -l " + (Share() / "man/man1/people-zem.1").string()
	        + " 2>/dev/null >" + (sRoot / "page.txt").string())
	        .c_str());
	std::string page = ReadFile(sRoot / "page.txt");
	for (const char* section : { "ENVIRONMENT", "EXIT STATUS", "FILES", "XDG_RUNTIME_DIR",
	         "launch.socket", "attribute-index", "recovery folder", "DESKTOP_STARTUP_ID" })
		EXPECT_NE(page.find(section), std::string::npos) << section;
	// What a reader copies into a shell: plain quotes and hyphens, no
	// typographic ones a shell does not know.
	for (const char* command : { "getfattr -e text -d ~/people/'Ada Lovelace'",
	         "people-zem \"META:name Ada Lovelace\" \"META:group Friends\"" })
		EXPECT_NE(page.find(command), std::string::npos) << command;
}

// The installed editor finds the sync program and the Unicode module from
// where it runs, wherever the tree was put: a sync's line comes from the
// sync program alone, and a query would say when the module was missing.
// The command with the environment of a Wayland desktop whose
// compositor does not answer, and no X.
std::string
WithoutX(std::string run)
{
	return run.replace(run.find("env "), 4, "env -u DISPLAY WAYLAND_DISPLAY=zem-none ");
}

TEST_F(InstallTest, TheInstalledProgramFindsWhatItLoadsLater)
{
	ASSERT_EQ(sStatus, 0);
	fs::path home = sRoot / "home";
	fs::create_directories(home);
	std::string run = "cd / && env HOME=" + home.string() + " XDG_CONFIG_HOME=" + home.string()
	    + "/config XDG_CACHE_HOME=" + home.string() + "/cache XDG_STATE_HOME=" + home.string()
	    + "/state " + (sRoot / "usr/bin/people-zem").string();
	std::system(
	    (run + " --sync >" + (sRoot / "sync.out").string() + " 2>" + (sRoot / "sync.err").string())
	        .c_str());
	EXPECT_EQ(ReadFile(sRoot / "sync.out").rfind("sync: 0 sent, 0 received", 0), 0u)
	    << ReadFile(sRoot / "sync.err");
	EXPECT_EQ(ReadFile(sRoot / "sync.err").find("not installed"), std::string::npos)
	    << ReadFile(sRoot / "sync.err");
	// Nobody is found in the empty home: exit status 1.
	int status
	    = std::system((run + " --list ann >/dev/null 2>" + (sRoot / "list.err").string()).c_str());
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
	EXPECT_EQ(ReadFile(sRoot / "list.err"), "");
	// Without X the SDL module is loaded; it says why no compositor answered.
	std::system((WithoutX(run) + " 2>" + (sRoot / "screen.err").string()).c_str());
	EXPECT_NE(
	    ReadFile(sRoot / "screen.err").find("no Wayland compositor answers"), std::string::npos)
	    << ReadFile(sRoot / "screen.err");
}

// On X the program speaks Xlib: SDL and what it pulls in are not loaded.
TEST_F(InstallTest, TheProgramDoesNotLinkSdl)
{
	std::string command = "readelf -d '" + std::string(ZEM_BINARY_DIR) + "/people-zem' 2>&1";
	FILE* pipe = popen(command.c_str(), "r");
	ASSERT_NE(pipe, nullptr);
	std::string needed;
	char line[512];
	while (fgets(line, sizeof(line), pipe) != nullptr) {
		if (strstr(line, "(NEEDED)") != nullptr)
			needed += line;
	}
	pclose(pipe);
	ASSERT_NE(needed.find("libX11"), std::string::npos) << needed;
	EXPECT_EQ(needed.find("libSDL2"), std::string::npos) << needed;
}

// A program copied away from the parts it loads later says what is
// missing and goes on without them: a sync fails with the reason, a query
// still answers (by plain bytes).
TEST_F(InstallTest, WithoutItsPartsTheProgramSaysWhatIsMissing)
{
	fs::path alone = sRoot / "alone";
	fs::create_directories(alone / "home");
	fs::copy_file(fs::path(ZEM_BINARY_DIR) / "people-zem", alone / "people-zem");
	std::string run = "cd / && env HOME=" + (alone / "home").string()
	    + " XDG_CONFIG_HOME=" + (alone / "config").string()
	    + " XDG_CACHE_HOME=" + (alone / "cache").string() + " " + (alone / "people-zem").string();
	int status = std::system(
	    (run + " --sync >" + (alone / "sync.out").string() + " 2>" + (alone / "sync.err").string())
	        .c_str());
	std::string errors = ReadFile(alone / "sync.err");
	if (errors.find("not installed") == std::string::npos && WIFEXITED(status)
	    && ReadFile(alone / "sync.out").rfind("sync:", 0) == 0)
		GTEST_SKIP() << "an installed sync program is found where the build installs to";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
	EXPECT_EQ(errors,
	    "people-zem: sync failed: the sync program people-zem-sync is not installed with "
	    "people-zem\n");

	status
	    = std::system((run + " --list ann >/dev/null 2>" + (alone / "list.err").string()).c_str());
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
	errors = ReadFile(alone / "list.err");
	EXPECT_NE(errors.find("people-zem-unicode.so is not installed"), std::string::npos) << errors;

	std::system((WithoutX(run) + " 2>" + (alone / "screen.err").string()).c_str());
	errors = ReadFile(alone / "screen.err");
	EXPECT_NE(errors.find("people-zem-sdl.so is not installed"), std::string::npos) << errors;
}
