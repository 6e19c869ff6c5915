// The user's settings and the current interface language, shared by every
// window through gPrefs: the settings file, the language table and text
// lookup, the field labels from the Person file type's record, and access
// to the built-in resources. It does not build windows; the preferences
// window edits its members and the person windows apply them.
//
// Threads. Every window's thread reads texts and settings, the preferences
// window writes them and reloads the language, and an icon panel updates
// the previous colour sets, so the object serialises itself:
// - The flags and the field visibility are atomics; read and write them
//   directly.
// - GetText, GetFieldName, LoadLanguage, UpdatePreviousList and
//   SaveSettings take the object's lock. Code that reads fPrevious while
//   another window may update it holds Lock() around the reads.
// - Texts stay valid for the program's life. A language table is never
//   changed once it is current; a reload builds a new table and switches
//   to it, and the old one is kept, not freed. Tables of equal content are
//   kept once, so reloading languages back and forth costs nothing more.
//   A window can thus keep using its texts until kMsgTranslate reaches it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <app/Message.h>
#include <app/Messenger.h>

#include "prefs/SettingsRecord.h"

class BBitmap;
class BPopUpMenu;
class PeopleBitmapCreator;

class Preferences {
public:
	Preferences();
	// Saves the settings.
	~Preferences();

	Preferences(const Preferences&) = delete;
	Preferences& operator=(const Preferences&) = delete;

	// Settings file.
	void LoadSettings();
	void SaveSettings();
	void UseDefaultSettings();
	// Puts a colour set just stored with a person at the front of the
	// previous list unless the list holds it already; then announces the
	// change with kMsgUpdatePreviousIcons.
	void UpdatePreviousList(const PeopleBitmapCreator* stored);

	// Languages and texts.
	void LoadLanguage(const char* name);
	void UseDefaultLanguage();
	// The key's first text, never null: from the record of the Person file
	// type when attributeName is set and labels come from there, else from
	// the current language; "<empty>" for a key without a text, unless the
	// key is one added after the first 43, whose built-in text then serves.
	const char* GetText(const char* key, bool attributeName) const;
	// A new menu owned by the caller, of LanguageNames() with the current
	// language marked.
	BPopUpMenu* LanguageMenu(const char* title) const;
	void CheckLanguageFolder();
	void CreateLanguageFolder();
	// Whether the system fonts can show the colouring window's kanji
	// title. Checked when first asked: it opens the bold font, which a
	// session that never colours an icon would otherwise hold for nothing.
	bool KanjiAvailable();
	// Fixes the answer, for a test.
	void SetKanjiAvailable(bool available);

	// The names of the language menu: the built-in language, then every
	// entry of the language folder in the folder's order. Prints whether
	// the folder exists.
	std::vector<std::string> LanguageNames() const;
	// The current language's name, the first "GUI Language" text.
	std::string CurrentLanguage() const;

	// Attribute names.
	void ReadMimeType();
	// The label of field 0 to 12; "<empty>" for any other index.
	const char* GetFieldName(int32 index) const;

	// Built-in resources; bitmaps belong to the caller, texts to the
	// resource table.
	BBitmap* LoadBitmap(const char* name) const;
	BBitmap* LoadRuzuBitmap(int32 mood) const;
	const char* LoadString(const char* name) const;
	const char* LoadRuzuString(int32 mood) const;

	bool Lock() const;
	void Unlock() const;

	// Where UpdatePreviousList announces a change; the application when
	// none is set.
	void SetPreviousListTarget(const BMessenger& target);

	// The current language table (one of fTables); read under the lock.
	BMessage* fLanguageTable = nullptr;
	BMessage fMimeNames;
	std::atomic<bool> fFieldVisibility[kFieldCount];
	std::atomic<bool> fIconVisible { true };
	std::atomic<bool> fSettingsLoaded { false };
	std::atomic<bool> fAttributeNamesFromMime { false };
	std::atomic<bool> fLanguageFolderExists { false };
	// Newest first. The entries live as long as the object; only their
	// colours change.
	std::unique_ptr<PeopleBitmapCreator> fPrevious[kPreviousCount];

private:
	std::once_flag fKanjiChecked;
	std::atomic<bool> fKanjiAvailable { false };

	struct StoredTable {
		std::unique_ptr<BMessage> table;
		std::string flattened;
	};

	void _UseDefaults();
	void _ApplySettings(const SettingsRecord& record);
	status_t _BuildSettings(BMessage* settings) const;
	void _SetCurrentTable(std::unique_ptr<BMessage> table);
	const char* _FirstText(const BMessage& table, const char* key) const;

	mutable std::recursive_mutex fLock;
	// Serialises whole saves, so that two windows saving at once never
	// remove each other's temporary file.
	std::mutex fSaveLock;
	std::vector<StoredTable> fTables;
	BMessenger fPreviousListTarget;
};

extern Preferences* gPrefs;
