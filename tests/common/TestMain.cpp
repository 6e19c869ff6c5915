// The one main() of every test program. Each test process gets a home,
// settings, cache, state and runtime folder of its own, so no test touches
// the user's files and no two test processes meet through the single-launch
// socket. A test that needs other folders makes its own ScratchHome. Every
// test draws with the same fonts, whatever the machine has installed.
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "common/ScratchHome.h"

#if ZEM_TEST_REGISTERS_RESOURCES
#include "resources/ApplicationResources.h"
#endif

namespace {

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
	// A test program started by a test (a second launch, a helper child)
	// shares its parent's folders.
	std::unique_ptr<ScratchHome> scratch;
	if (getenv("ZEM_TEST_SCRATCH") == nullptr) {
		scratch = std::make_unique<ScratchHome>("zem-test");
		setenv("ZEM_TEST_SCRATCH", scratch->Root().c_str(), 1);
	}
	PinFonts();
	return RUN_ALL_TESTS();
}
