// Writes magnified PNG pictures of the built-in art and of person icons in a
// few colour sets: render-art [FOLDER], by default build/screenshots.
#include <cstdio>
#include <string>

#include "icon/PeopleBitmapCreator.h"
#include "resources/ArtSheets.h"

int
main(int argc, char** argv)
{
	const char* folder = argc > 1 ? argv[1] : "build/screenshots";
	std::string error;
	if (WriteArtSheets(folder, RenderSampleWith<PeopleBitmapCreator>, &error) != B_OK) {
		fprintf(stderr, "render-art: %s\n", error.c_str());
		return 1;
	}
	printf("render-art: pictures written to %s\n", folder);
	return 0;
}
