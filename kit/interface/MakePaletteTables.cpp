// Writes the system palette's tables as C++ source, for the build:
//   make-palette-tables OUTPUT
#include <cstdio>

#include <interface/PaletteMaker.h>

namespace {

constexpr int kPerLine = 24;

void
WriteBytes(FILE* out, const uint8* bytes, size_t count)
{
	for (size_t i = 0; i < count; i++)
		fprintf(out, "%u,%s", unsigned(bytes[i]), (i + 1) % kPerLine == 0 ? "\n" : "");
}

bool
Write(const PaletteTables& tables, FILE* out)
{
	const color_map& map = tables.map;
	fprintf(out, "// Made by make-palette-tables; do not edit.\n");
	fprintf(out, "#include <interface/PaletteTables.h>\n\n");
	fprintf(out, "constinit const color_map kSystemPalette = {\n%d,\n{\n", int(map.id));
	for (const rgb_color& c : map.color_list)
		fprintf(out, "{ %u, %u, %u, %u },\n", c.red, c.green, c.blue, c.alpha);
	fprintf(out, "},\n{\n");
	WriteBytes(out, map.inversion_map, sizeof(map.inversion_map));
	fprintf(out, "},\n{\n");
	WriteBytes(out, map.index_map, sizeof(map.index_map));
	fprintf(out, "}\n};\n");
	return ferror(out) == 0;
}

} // namespace

int
main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: make-palette-tables OUTPUT\n");
		return 2;
	}
	FILE* out = fopen(argv[1], "w");
	if (out == nullptr) {
		perror(argv[1]);
		return 1;
	}
	bool written = Write(*PaletteMaker::Make(), out);
	if (fclose(out) != 0 || !written) {
		fprintf(stderr, "make-palette-tables: cannot write %s\n", argv[1]);
		return 1;
	}
	return 0;
}
