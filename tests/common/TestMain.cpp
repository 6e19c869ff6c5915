// The one main() of every test program. Each test process gets a home,
// settings, cache, state and runtime folder of its own, so no test touches the
// user's files and no two test processes meet through the single-launch
// socket. A test that needs other folders sets its own. Every test draws
// with the same fonts, whatever the machine has installed.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#if ZEM_TEST_REGISTERS_RESOURCES
#include "resources/ApplicationResources.h"
#endif

namespace {

std::string
MakeScratchHome()
{
	// A test program started by a test (a second launch, a helper child)
	// shares its parent's folders.
	if (getenv("ZEM_TEST_SCRATCH") != nullptr)
		return std::string();
	std::string pattern = (std::filesystem::temp_directory_path() / "zem-test-XXXXXX").string();
	if (mkdtemp(pattern.data()) == nullptr)
		return std::string();
	const char* folders[] = { "/.config", "/.cache", "/.local", "/.local/state", "/runtime" };
	for (const char* folder : folders)
		mkdir((pattern + folder).c_str(), 0700);
	setenv("HOME", pattern.c_str(), 1);
	setenv("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
	setenv("XDG_CACHE_HOME", (pattern + "/.cache").c_str(), 1);
	setenv("XDG_STATE_HOME", (pattern + "/.local/state").c_str(), 1);
	setenv("XDG_RUNTIME_DIR", (pattern + "/runtime").c_str(), 1);
	setenv("ZEM_TEST_SCRATCH", pattern.c_str(), 1);
	return pattern;
}

// Before anything draws: the font engine reads the configuration once.
// Programs the tests start inherit it.
void
PinFonts()
{
	setenv("FONTCONFIG_FILE", ZEM_SOURCE_DIR "/tests/common/fonts.conf", 1);
	// FreeType's own switches would change how glyphs are rasterised.
	unsetenv("FREETYPE_PROPERTIES");
}

} // namespace

int
main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);
#if ZEM_TEST_REGISTERS_RESOURCES
	BResources::SetApplication(ApplicationResources());
#endif
	std::string scratch = MakeScratchHome();
	PinFonts();
	pid_t owner = getpid();
	int result = RUN_ALL_TESTS();
	// Children that forked from a test and returned here must not remove it.
	if (!scratch.empty() && getpid() == owner) {
		std::error_code error;
		std::filesystem::remove_all(scratch, error);
	}
	return result;
}
