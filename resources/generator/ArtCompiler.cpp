// Turns the pixel text of resources/art/*.art into a C++ table (ArtData.h).
//
//   # A comment.
//   legend
//   . 255          a character and a palette index,
//   Y #ffcc00      or a colour, snapped to the system palette
//   end
//   bitmap BBMP 1006 "Person Large" 32 32
//    0  ....YY....    rows, each optionally led by its number
//   end
//
// Legend blocks add to (and may redefine) the characters of every later
// bitmap in the same file. Any fault stops the build with file and line.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <interface/Screen.h>

namespace {

// One bitmap of an .art file. Once _ReadBitmap returns it, pixels holds exactly width * height
// palette indices, row after row, and type is one of the three names that _ParseHeader admits.
struct Picture {
	std::string type;
	int32 id = 0;
	std::string name;
	int32 width = 0;
	int32 height = 0;
	std::vector<uint8> pixels;
};

struct Fault {
	std::string text;
};

// Parses one file in a single pass. fLegend grows as legend blocks are met, so a bitmap can use
// only characters defined above it; main makes a new object for each file, so no legend carries
// over.
class ArtFile {
public:
	ArtFile(const std::string& path)
	    : fPath(path)
	{ }

	void Read(std::vector<Picture>& into)
	{
		std::ifstream in(fPath);
		if (!in)
			throw Fault { fPath + ": cannot be read" };
		std::string line;
		while (_Next(in, line)) {
			if (line == "legend")
				_ReadLegend(in);
			else if (line.rfind("bitmap ", 0) == 0)
				into.push_back(_ReadBitmap(in, line));
			else
				_Fail("expected \"legend\" or \"bitmap\"");
		}
	}

private:
	// The next line that is not blank or a comment, trimmed.
	bool _Next(std::istream& in, std::string& line)
	{
		while (std::getline(in, line)) {
			// Counted before blank lines and comments are skipped, so a fault names the true line
			// of the file.
			fLine++;
			size_t first = line.find_first_not_of(" \t\r");
			if (first == std::string::npos || line[first] == '#')
				continue;
			line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
			return true;
		}
		return false;
	}

	[[noreturn]] void _Fail(const std::string& why) const
	{
		throw Fault { fPath + ":" + std::to_string(fLine) + ": " + why };
	}

	void _ReadLegend(std::istream& in)
	{
		std::string line;
		while (_Next(in, line) && line != "end") {
			std::istringstream words(line);
			std::string key, value;
			words >> key >> value;
			// Digits are barred because _AddRow strips leading digits as a row number; a digit
			// pixel at the start of a row would vanish.
			if (key.size() != 1 || std::isdigit(uint8(key[0])) || value.empty())
				_Fail("a legend line is one character (not a digit) and a value");
			fLegend[key[0]] = _Index(value);
		}
		if (line != "end")
			_Fail("legend without \"end\"");
	}

	uint8 _Index(const std::string& value) const
	{
		if (value[0] == '#') {
			unsigned rgb = 0;
			if (value.size() != 7 || std::sscanf(value.c_str() + 1, "%6x", &rgb) != 1)
				_Fail("a colour is #rrggbb");
			return BScreen().IndexForColor(uint8(rgb >> 16), uint8(rgb >> 8), uint8(rgb));
		}
		size_t used = 0;
		int index = -1;
		try {
			index = std::stoi(value, &used);
		} catch (...) { }
		// stoi stops at the first character it cannot use: "12x" gives 12 with used 2 of 3, and is
		// refused. When it throws, index is still -1, so words and huge numbers end here too.
		if (used != value.size() || index < 0 || index > 255)
			_Fail("a palette index is 0 to 255");
		return uint8(index);
	}

	Picture _ReadBitmap(std::istream& in, const std::string& header)
	{
		Picture picture;
		_ParseHeader(header, picture);
		std::string line;
		while (_Next(in, line) && line != "end")
			_AddRow(picture, line);
		if (line != "end")
			_Fail("bitmap without \"end\"");
		// _AddRow has already refused rows of the wrong width and rows beyond the height, so only
		// too few rows can fail here. With sides of at most 256 the product is at most 65536 and
		// cannot overflow.
		if (int32(picture.pixels.size()) != picture.width * picture.height)
			_Fail("\"" + picture.name + "\" needs " + std::to_string(picture.height) + " rows");
		return picture;
	}

	void _ParseHeader(const std::string& header, Picture& picture) const
	{
		// The name may hold spaces, so the header is cut at its first two quotes: type and id are
		// read from the part before them, width and height from the part after.
		size_t open = header.find('"');
		size_t close = header.find('"', open + 1);
		if (open == std::string::npos || close == std::string::npos)
			_Fail("bitmap TYPE ID \"NAME\" WIDTH HEIGHT");
		std::istringstream before(header.substr(0, open));
		std::istringstream after(header.substr(close + 1));
		std::string word;
		before >> word >> picture.type >> picture.id;
		after >> picture.width >> picture.height;
		picture.name = header.substr(open + 1, close - open - 1);
		if (!before || !after || picture.width <= 0 || picture.height <= 0 || picture.width > 256
		    || picture.height > 256)
			_Fail("bitmap TYPE ID \"NAME\" WIDTH HEIGHT");
		// Source writes the name unescaped into a C++ string literal, where a backslash would
		// start an escape.
		if (picture.name.find('\\') != std::string::npos)
			_Fail("a name holds no backslash");
		// This also guarantees the four characters that TypeCode reads.
		bool sized = picture.type == "BBMP"
		    || (picture.type == "ICON" && picture.width == 32 && picture.height == 32)
		    || (picture.type == "MICN" && picture.width == 16 && picture.height == 16);
		if (!sized)
			_Fail("types are BBMP, ICON (32 x 32) and MICN (16 x 16)");
	}

	void _AddRow(Picture& picture, std::string row) const
	{
		// Drops a leading row number and the blanks after it: "12  ..YY" becomes "..YY". The
		// number is not compared with the actual row.
		size_t start = 0;
		while (start < row.size() && std::isdigit(uint8(row[start])))
			start++;
		if (start > 0) {
			size_t pixels = row.find_first_not_of(" \t", start);
			row = pixels == std::string::npos ? std::string() : row.substr(pixels);
		}
		if (int32(row.size()) != picture.width)
			_Fail("a row of \"" + picture.name + "\" is " + std::to_string(picture.width)
			    + " characters");
		if (int32(picture.pixels.size()) >= picture.width * picture.height)
			_Fail("\"" + picture.name + "\" has too many rows");
		for (char c : row) {
			auto found = fLegend.find(c);
			if (found == fLegend.end())
				_Fail(std::string("'") + c + "' is not in the legend");
			picture.pixels.push_back(found->second);
		}
	}

	std::string fPath;
	int fLine = 0;
	std::map<char, uint8> fLegend;
};

// Packs four characters into one number, the first in the highest byte: "BBMP" is 0x42424d50. The
// uint8 casts keep a character above 127 from spreading its sign bit over the others.
uint32
TypeCode(const std::string& type)
{
	return (uint32(uint8(type[0])) << 24) | (uint32(uint8(type[1])) << 16)
	    | (uint32(uint8(type[2])) << 8) | uint32(uint8(type[3]));
}

void
CheckUnique(const std::vector<Picture>& pictures)
{
	std::set<std::pair<std::string, int32>> ids;
	std::set<std::pair<std::string, std::string>> names;
	// Ids and names are each unique within a type, across all input files: a BBMP and an ICON may
	// share id 7, two BBMPs may not.
	for (const Picture& p : pictures) {
		if (!ids.insert({ p.type, p.id }).second || !names.insert({ p.type, p.name }).second)
			throw Fault { "\"" + p.name + "\": a second " + p.type + " with its id or name" };
	}
}

std::string
Source(const std::vector<Picture>& pictures)
{
	std::ostringstream out;
	out << "// Generated from resources/art by the art compiler; edit the .art files.\n"
	    << "#include \"resources/ArtData.h\"\n\nnamespace {\n";
	for (size_t i = 0; i < pictures.size(); i++) {
		const Picture& p = pictures[i];
		out << "\n// " << p.type << " " << p.id << " \"" << p.name << "\"\n"
		    << "const uint8 kPixels" << i << "[] = {";
		for (size_t n = 0; n < p.pixels.size(); n++)
			out << (n % int32(p.width) == 0 ? "\n\t" : " ") << int(p.pixels[n]) << ",";
		out << "\n};\n";
	}
	out << "\n} // namespace\n\nconst ArtBitmap kArtBitmaps[] = {\n";
	for (size_t i = 0; i < pictures.size(); i++) {
		const Picture& p = pictures[i];
		// hex stays set on the stream until dec undoes it; without dec an id of 1006 would come
		// out as 3ee.
		out << "\t{0x" << std::hex << TypeCode(p.type) << std::dec << ", " << p.id << ", \""
		    << p.name << "\", " << p.width << ", " << p.height << ", kPixels" << i << "},\n";
	}
	out << "};\n\nconst int32 kArtBitmapCount = " << pictures.size() << ";\n";
	return out.str();
}

// Leaves an unchanged output alone, so nothing that depends on it rebuilds.
void
WriteIfChanged(const std::string& path, const std::string& text)
{
	std::ifstream old(path, std::ios::binary);
	std::ostringstream oldText;
	oldText << old.rdbuf();
	if (old && oldText.str() == text)
		return;
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << text;
	// Output is buffered, so a full disk may show only at the flush; a file that could not be
	// opened fails here too.
	if (!out.flush())
		throw Fault { path + ": cannot be written" };
}

} // namespace

int
main(int argc, char** argv)
{
	if (argc < 3) {
		std::cerr << "usage: " << argv[0] << " OUTPUT.cpp ART...\n";
		return 2;
	}
	try {
		// All files are read and checked before anything is written, so a fault in one of them
		// leaves the old output as it was.
		std::vector<Picture> pictures;
		for (int i = 2; i < argc; i++)
			ArtFile(argv[i]).Read(pictures);
		CheckUnique(pictures);
		WriteIfChanged(argv[1], Source(pictures));
	} catch (const Fault& fault) {
		std::cerr << fault.text << "\n";
		return 1;
	}
	return 0;
}
