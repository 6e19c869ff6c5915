#include "prefs/LanguageFile.h"

#include <cstring>

#include <app/Message.h>

#include "prefs/FileAccess.h"

namespace {

// Advances past a run of bytes that are (quotes true) or are not double
// quotes; the end of the string stops either run. Returns the run's length.
size_t
SkipRun(const char*& cursor, bool quotes)
{
	const char* start = cursor;
	while (*cursor != '\0' && (*cursor == '"') == quotes)
		cursor++;
	return size_t(cursor - start);
}

// Takes a run of bytes other than quotes, of which at most limit are kept.
bool
TakeRun(const char*& cursor, size_t limit, std::string* into)
{
	const char* start = cursor;
	size_t length = SkipRun(cursor, false);
	if (length == 0)
		return false;
	into->assign(start, length < limit ? length : limit);
	return true;
}

} // namespace

bool
ScanLanguageLine(const char* line, std::string* key, std::string* text)
{
	if (line == nullptr || line[0] == '#')
		return false;
	const char* cursor = line;
	if (SkipRun(cursor, true) == 0 || !TakeRun(cursor, kLanguageKeyLength, key))
		return false;
	if (SkipRun(cursor, true) == 0 || SkipRun(cursor, false) == 0)
		return false;
	if (SkipRun(cursor, true) == 0)
		return false;
	return TakeRun(cursor, kLanguageTextLength, text);
}

int32
ReadLanguageFile(FILE* file, BMessage* table)
{
	char piece[kLanguagePieceSize + 1];
	std::string key;
	std::string text;
	int32 added = 0;
	while (std::fgets(piece, sizeof(piece), file) != nullptr) {
		if (!ScanLanguageLine(piece, &key, &text))
			continue;
		if (table->AddString(key.c_str(), text) == B_OK)
			added++;
	}
	return added;
}

int32
ReadLanguageFile(const char* path, BMessage* table)
{
	FilePointer file;
	if (OpenRegularFile(path, &file) != B_OK)
		return 0;
	return ReadLanguageFile(file.get(), table);
}
