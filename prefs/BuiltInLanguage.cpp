/*
 * Serves the built-in texts from the executable's string resources. AddBuiltInTexts copies a fixed
 * id range into a message, while LaterBuiltInText looks up a single key by name and lets its id
 * decide whether it qualifies. The two functions that return a pointer make no copy, so callers
 * must not free it.
 */
#include "prefs/BuiltInLanguage.h"

#include <cstring>
#include <string>

#include <app/Message.h>
#include <storage/Resources.h>

#include "resources/ApplicationResources.h"

const char* const kLanguageNameKey = "GUI Language";

namespace {

constexpr int32 kFirstTextId = 101;
constexpr int32 kLastTextId = 142;
constexpr int32 kFirstLaterTextId = 144;
const char* const kFallbackName = "English";

// The text of a string resource, without relying on its terminating NUL.
bool
LoadText(const BResources& resources, const char* name, std::string* text)
{
	size_t length = 0;
	const void* data = resources.LoadResource(B_STRING_TYPE, name, &length);
	if (data == nullptr)
		return false;
	const char* bytes = static_cast<const char*>(data);
	text->assign(bytes, strnlen(bytes, length));
	return true;
}

} // namespace

const char*
BuiltInLanguageName()
{
	const BResources* resources = ApplicationResources();
	size_t length = 0;
	const void* data = resources != nullptr
	    ? resources->LoadResource(B_STRING_TYPE, kLanguageNameKey, &length)
	    : nullptr;
	const char* name = static_cast<const char*>(data);
	// The bytes are handed out as a C string, so the last one must be NUL. A missing, empty or
	// unterminated resource gives the fallback name.
	if (name == nullptr || length == 0 || name[length - 1] != '\0')
		return kFallbackName;
	return name;
}

void
AddBuiltInTexts(BMessage* table)
{
	const BResources* resources = ApplicationResources();
	if (resources != nullptr) {
		std::string text;
		for (int32 id = kFirstTextId; id <= kLastTextId; id++) {
			const char* name = nullptr;
			size_t length = 0;
			// An id without a resource loses only its own text.
			if (!resources->GetResourceInfo(B_STRING_TYPE, id, &name, &length))
				continue;
			if (LoadText(*resources, name, &text))
				table->AddString(name, text);
		}
	}
	table->AddString(kLanguageNameKey, BuiltInLanguageName());
}

const char*
LaterBuiltInText(const char* key)
{
	const BResources* resources = ApplicationResources();
	int32 id = 0;
	size_t length = 0;
	// Id 120 is refused here, so GetText keeps its empty marker for such a key.
	if (resources == nullptr || key == nullptr
	    || !resources->GetResourceInfo(B_STRING_TYPE, key, &id, &length) || id < kFirstLaterTextId)
		return nullptr;
	const char* text
	    = static_cast<const char*>(resources->LoadResource(B_STRING_TYPE, id, &length));
	return text != nullptr && length > 0 && text[length - 1] == '\0' ? text : nullptr;
}
