// Writes the application's built-in icons as PNG files in the hicolor layout
// (16x16/apps/NAME.png, 32x32/..., up to 256x256). The build runs it; the
// install rules copy what it wrote.
#include <cstdio>
#include <filesystem>
#include <string>

#include <server/PNGWriter.h>

#include "resources/AppIconImages.h"

int
main(int argc, char** argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: export-icons HICOLOR-FOLDER ICON-NAME\n");
		return 2;
	}
	for (int32 side : AppIconImages::kInstalledSizes) {
		IconImage image = AppIconImages::Image(side);
		if (image.pixels.empty()) {
			std::fprintf(stderr, "export-icons: the built-in icon is missing\n");
			return 1;
		}
		std::string size = std::to_string(side) + "x" + std::to_string(side);
		std::string folder = std::string(argv[1]) + "/" + size + "/apps";
		std::error_code error;
		std::filesystem::create_directories(folder, error);
		std::string path = folder + "/" + argv[2] + ".png";
		std::string why;
		if (WritePNG(path.c_str(), image.pixels.data(), side, side, side * 4, &why) != B_OK) {
			std::fprintf(stderr, "export-icons: %s: %s\n", path.c_str(), why.c_str());
			return 1;
		}
	}
	return 0;
}
