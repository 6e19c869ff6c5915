// Settings files: any bytes are read by the reading rules, every colour set
// that passes them is rebuilt, and what was read can be written back.
#include <string>

#include "icon/PeopleBitmapCreator.h"
#include "prefs/SettingsRecord.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	SettingsRecord record;
	if (UnflattenSettings(std::string(reinterpret_cast<const char*>(data), size), &record) != B_OK)
		return 0;
	for (const BMessage& archive : record.previous) {
		if (!archive.IsEmpty())
			PeopleBitmapCreator set(&archive);
	}
	record.previous.resize(kPreviousCount);
	BMessage message;
	WriteSettingsMessage(record, &message);
	std::string bytes;
	message.Flatten(&bytes);
	return 0;
}
