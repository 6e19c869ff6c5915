// The record of the Person file type's attributes: any bytes give pairs
// whose names are the whole piece of a line before its first TAB, never
// cut short, and whose texts hold no line end.
#include <cstdlib>
#include <string>
#include <string_view>

#include <app/Message.h>

#include "prefs/AttributeRecord.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string bytes(reinterpret_cast<const char*>(data), size);
	BMessage names;
	ParseAttributeRecord(bytes, &names);
	const char* name = nullptr;
	int32 count = 0;
	for (int32 i = 0; names.GetInfo(B_STRING_TYPE, i, &name, nullptr, &count) == B_OK; i++) {
		std::string key(name);
		bool startsALine = bytes.compare(0, key.size() + 1, key + "\t") == 0
		    || bytes.find("\n" + key + "\t") != std::string::npos;
		if (key.empty() || key.find_first_of("\t\n") != std::string::npos || !startsALine)
			abort();
		for (int32 j = 0; j < count; j++) {
			const char* text = nullptr;
			if (names.FindString(name, j, &text) != B_OK
			    || std::string_view(text).find('\n') != std::string_view::npos)
				abort();
		}
	}
	return 0;
}
