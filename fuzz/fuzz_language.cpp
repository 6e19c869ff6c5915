// Language files: bytes in, pairs out, nothing read past the input.
#include <cstdio>
#include <string>

#include <app/Message.h>

#include "prefs/FileAccess.h"
#include "prefs/LanguageFile.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string bytes(reinterpret_cast<const char*>(data), size);
	std::string key;
	std::string text;
	ScanLanguageLine(bytes.c_str(), &key, &text);
	if (bytes.empty())
		return 0;
	FilePointer file(fmemopen(bytes.data(), bytes.size(), "r"));
	if (!file)
		return 0;
	BMessage table(FourCC("lang"));
	ReadLanguageFile(file.get(), &table);
	return 0;
}
