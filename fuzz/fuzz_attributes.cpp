// Attribute decoding: any bytes of the type table, a large icon and a colour
// archive are read without a crash, and a table that reads flattens to
// bytes that read back to the same table.
#include <cstdlib>
#include <cstring>

#include <app/Message.h>
#include <storage/AttributeTypeTable.h>

#include "icon/PeopleBitmapCreator.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	AttributeTypeTable table;
	if (table.Unflatten(data, size) == B_OK) {
		std::string bytes = table.Flatten();
		AttributeTypeTable again;
		if (again.Unflatten(bytes.data(), bytes.size()) != B_OK || !(again == table))
			abort();
	}
	BMessage archive;
	if (archive.Unflatten(reinterpret_cast<const char*>(data), ssize_t(size)) == B_OK) {
		PeopleBitmapCreator colours(&archive);
		BMessage back;
		colours.Archive(&back);
	}
	return 0;
}
