// Renders the demo's two windows through the in-memory screen, so that
// build/screenshots/kit-demo-*.png show the kit after every test run.
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool
Exists(const std::string& path, off_t* size)
{
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return false;
	*size = info.st_size;
	return true;
}

TEST(KitDemoTest, HeadlessRunWritesBothScreenshots)
{
	const std::string binary = std::string(ZEM_BINARY_DIR) + "/kit-demo";
	const std::string folder = std::string(ZEM_BINARY_DIR) + "/screenshots";
	ASSERT_EQ(access(binary.c_str(), X_OK), 0) << binary << " is missing: build kit-demo";
	for (int i = 1; i <= 2; i++)
		unlink((folder + "/kit-demo-" + std::to_string(i) + ".png").c_str());

	// The reaper: timeout ends a hanging demo.
	std::string command = "timeout 60 '" + binary + "' --headless '" + folder + "'";
	int status = system(command.c_str());
	ASSERT_TRUE(WIFEXITED(status)) << command;
	EXPECT_EQ(WEXITSTATUS(status), 0) << command;
	for (int i = 1; i <= 2; i++) {
		std::string path = folder + "/kit-demo-" + std::to_string(i) + ".png";
		off_t size = 0;
		ASSERT_TRUE(Exists(path, &size)) << path;
		// A window of drawing compresses to well over a blank one.
		EXPECT_GT(size, 2000) << path;
	}
}

} // namespace
