// The built-in English language: the texts of the executable's resource
// table. Choosing and switching languages belongs to Preferences.
#pragma once

#include <support/SupportDefs.h>

class BMessage;

// The key whose first text names the current language.
extern const char* const kLanguageNameKey;

// The built-in language's name, "English".
const char* BuiltInLanguageName();

// Adds the 42 texts of ids 101 to 142 under their names, in id order, then
// the built-in language's name under kLanguageNameKey.
void AddBuiltInTexts(BMessage* table);

// The built-in text of a key added after the first 43 (ids from 144 on), for
// languages written before the key existed; null for every other key.
const char* LaterBuiltInText(const char* key);
