/*
 * Holds the settings and the current texts from the constructor, which reads the attribute record
 * and the settings file, to the destructor, which saves. A language is loaded into a message of
 * keys and texts, and _SetCurrentTable makes it current while keeping the earlier ones, so
 * pointers from GetText outlive a switch. fLock guards the tables, the attribute names and the
 * list of previous icon colours; it is recursive because methods holding it call others that take
 * it.
 */
#include "prefs/Preferences.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include <app/Application.h>
#include <interface/Font.h>

#include "base/MessageCodes.h"
#include "icon/PeopleBitmapCreator.h"
#include "prefs/AttributeRecord.h"
#include "prefs/BuiltInLanguage.h"
#include "prefs/FileAccess.h"
#include "prefs/KanjiCheck.h"
#include "prefs/LanguageFile.h"
#include "prefs/LanguageFolder.h"
#include "prefs/LanguageMenu.h"
#include "prefs/SettingsPaths.h"
#include "resources/ResourceLoaders.h"

Preferences* gPrefs = nullptr;

namespace {

// GetText recognises a missing text by this pointer, not by its characters, so a language file may
// itself contain the text "<empty>".
const char* const kEmptyText = "<empty>";
constexpr uint32 kLanguageTableCode = FourCC("lang");
// A settings file is about two kilobytes; a huge one is not ours.
constexpr size_t kMaxSettingsSize = 1 << 20;

// The fields GetFieldName serves, by field index; the group field (13)
// gets its label through GetText.
const char* const kLabelledAttributes[] = { "META:name", "META:nickname", "META:company",
	"META:address", "META:city", "META:state", "META:zip", "META:country", "META:hphone",
	"META:wphone", "META:fax", "META:email", "META:url" };
constexpr int32 kLabelledFieldCount = int32(std::size(kLabelledAttributes));

} // namespace

Preferences::Preferences()
{
	for (std::atomic<bool>& visible : fFieldVisibility)
		visible = true;
	// An empty table comes first, because UseDefaultLanguage copies the current one. The fPrevious
	// entries must likewise exist before LoadSettings, which sets their colours.
	_SetCurrentTable(std::make_unique<BMessage>(kLanguageTableCode));
	for (std::unique_ptr<PeopleBitmapCreator>& entry : fPrevious)
		entry = std::make_unique<PeopleBitmapCreator>();
	ReadMimeType();
	CheckLanguageFolder();
	LoadSettings();
}

Preferences::~Preferences() { SaveSettings(); }

// #pragma mark - Settings file

void
Preferences::LoadSettings()
{
	std::string path;
	std::string bytes;
	status_t status = SettingsFilePath(&path);
	if (status == B_OK)
		status = ReadRegularFile(path.c_str(), kMaxSettingsSize, &bytes);
	SettingsRecord record;
	if (status == B_OK)
		status = UnflattenSettings(bytes, &record);
	// A file that is simply not there is the first start, not a fault.
	if (status != B_OK && status != B_ENTRY_NOT_FOUND)
		std::printf("LoadSettings(): %s\n", BStatusString(status));
	// Any failure, a missing file included, gives complete defaults; nothing from a partly read
	// record is applied.
	if (status != B_OK) {
		fSettingsLoaded = false;
		UseDefaultLanguage();
		UseDefaultSettings();
		return;
	}
	fSettingsLoaded = true;
	// Settings that name no language get the built-in one, by its name.
	LoadLanguage(record.hasLanguage ? record.language.c_str() : BuiltInLanguageName());
	_ApplySettings(record);
}

void
Preferences::UseDefaultSettings()
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	for (std::atomic<bool>& visible : fFieldVisibility)
		visible = true;
	fAttributeNamesFromMime = false;
	fIconVisible = true;
	for (std::unique_ptr<PeopleBitmapCreator>& entry : fPrevious)
		entry->UseDefaultColours();
}

void
Preferences::_ApplySettings(const SettingsRecord& record)
{
	// Held over the whole copy, so that a save on another thread cannot gather a half-applied
	// record.
	std::lock_guard<std::recursive_mutex> lock(fLock);
	fAttributeNamesFromMime = record.attributeNamesFromMime;
	fIconVisible = record.iconVisible;
	for (int32 i = 0; i < kFieldCount; i++)
		fFieldVisibility[i] = record.fieldVisibility[i];
	for (int32 i = 0; i < kPreviousCount; i++) {
		// No list, or a blank entry in it, means default colours. A list that is not empty must
		// hold kPreviousCount entries, since it is indexed that far.
		if (record.previous.empty() || record.previous[i].IsEmpty()) {
			fPrevious[i]->UseDefaultColours();
			continue;
		}
		// The record is const, so the creator works on a copy of the archive.
		BMessage archive(record.previous[i]);
		PeopleBitmapCreator stored(&archive);
		fPrevious[i]->SetColours(&stored);
	}
}

void
Preferences::SaveSettings()
{
	std::string folder;
	if (CommonSettingsFolder(&folder) != B_OK) {
		std::printf("The common settings directory does not exist!\n");
		return;
	}
	std::string peopleFolder;
	PeopleSettingsFolder(&peopleFolder);
	status_t status = CreateFolder(peopleFolder, 0777);
	BMessage settings;
	if (status == B_OK)
		status = _BuildSettings(&settings);
	std::string bytes;
	if (status == B_OK)
		status = settings.Flatten(&bytes);
	if (status == B_OK) {
		// A separate lock keeps two writers apart without making GetText, which needs fLock, wait
		// for the disk.
		std::lock_guard<std::mutex> saving(fSaveLock);
		status = WriteFileAtomically(peopleFolder, kSettingsFileName, bytes);
	}
	if (status != B_OK) {
		std::printf("SaveSettings(): could not write %s/%s, the old settings are kept: %s\n",
		    peopleFolder.c_str(), kSettingsFileName, BStatusString(status));
	}
}

status_t
Preferences::_BuildSettings(BMessage* settings) const
{
	// CurrentLanguage takes the same lock again below, which works only because the mutex is
	// recursive.
	std::lock_guard<std::recursive_mutex> lock(fLock);
	SettingsRecord record;
	record.hasLanguage = true;
	record.language = CurrentLanguage();
	record.attributeNamesFromMime = fAttributeNamesFromMime;
	record.iconVisible = fIconVisible;
	for (int32 i = 0; i < kFieldCount; i++)
		record.fieldVisibility[i] = fFieldVisibility[i];
	for (const std::unique_ptr<PeopleBitmapCreator>& entry : fPrevious) {
		BMessage archive;
		entry->Archive(&archive, true);
		record.previous.push_back(archive);
	}
	return WriteSettingsMessage(record, settings);
}

void
Preferences::UpdatePreviousList(const PeopleBitmapCreator* stored)
{
	if (stored == nullptr)
		return;
	BMessenger target;
	{
		std::lock_guard<std::recursive_mutex> lock(fLock);
		for (const std::unique_ptr<PeopleBitmapCreator>& entry : fPrevious) {
			// Colours already in the list keep their place, and no message is sent.
			if (entry->equals(stored))
				return;
		}
		// Moves from the end, so each entry is copied before it is overwritten. With three entries
		// A, B, C, storing D gives D, A, B; running forwards would give D, A, A.
		for (int32 j = kPreviousCount - 1; j > 0; j--)
			fPrevious[j]->SetColours(fPrevious[j - 1].get());
		fPrevious[0]->SetColours(stored);
		// The target is copied so that the message goes out after this method has released the
		// lock.
		target = fPreviousListTarget;
	}
	// Without a valid target of its own, the list's message goes to the application.
	if (!target.IsValid() && be_app != nullptr)
		target = be_app_messenger;
	if (target.IsValid())
		target.SendMessage(kMsgUpdatePreviousIcons);
}

void
Preferences::SetPreviousListTarget(const BMessenger& target)
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	fPreviousListTarget = target;
}

// #pragma mark - Languages

void
Preferences::LoadLanguage(const char* name)
{
	// Null becomes an empty name, which ends in the built-in texts like any other unusable name.
	const char* language = name != nullptr ? name : "";
	std::printf("loading: %s\n", language);
	auto table = std::make_unique<BMessage>(kLanguageTableCode);
	// Compared before the folder is looked at, so a language file bearing the built-in name is not
	// read.
	if (std::strcmp(language, BuiltInLanguageName()) == 0)
		AddBuiltInTexts(table.get());
	else if (!IsPlainFileName(language)) {
		std::printf("\"%s\" is not a language file name; using the built-in language\n", language);
	} else {
		std::string folder;
		if (LanguageFolderPath(&folder) == B_OK)
			ReadLanguageFile((folder + "/" + language).c_str(), table.get());
	}
	int32 count = table->CountNames();
	std::printf("%ld language items loaded\n", long(count));
	// FindString reads the first string of a key, so a file that defines "GUI Language" itself
	// keeps its own name and the one added here comes second. An empty table, from an unreadable
	// file or one without pairs, takes the built-in texts and with them the built-in name, not the
	// requested one.
	if (count != 0)
		table->AddString(kLanguageNameKey, language);
	else
		AddBuiltInTexts(table.get());
	_SetCurrentTable(std::move(table));
}

void
Preferences::UseDefaultLanguage()
{
	std::unique_ptr<BMessage> table;
	{
		std::lock_guard<std::recursive_mutex> lock(fLock);
		// Works on a copy, because pointers handed out by GetText may still lead into the current
		// table.
		table = std::make_unique<BMessage>(*fLanguageTable);
	}
	AddBuiltInTexts(table.get());
	_SetCurrentTable(std::move(table));
}

void
Preferences::_SetCurrentTable(std::unique_ptr<BMessage> table)
{
	// The flattened bytes identify a table. Going from one language to another and back finds the
	// first table again, so memory grows with each different content, not with each switch.
	std::string flattened;
	table->Flatten(&flattened);
	std::lock_guard<std::recursive_mutex> lock(fLock);
	for (const StoredTable& stored : fTables) {
		if (stored.flattened == flattened) {
			fLanguageTable = stored.table.get();
			return;
		}
	}
	// Taken before the move below empties the unique_ptr; the message itself stays at its address.
	fLanguageTable = table.get();
	fTables.push_back(StoredTable { std::move(table), std::move(flattened) });
}

const char*
Preferences::GetText(const char* key, bool attributeName) const
{
	if (key == nullptr)
		return kEmptyText;
	std::lock_guard<std::recursive_mutex> lock(fLock);
	// Attribute names from the record have no fallback: a key missing there gives the empty marker
	// even if the language has a text for it.
	if (attributeName && fAttributeNamesFromMime)
		return _FirstText(fMimeNames, key);
	const char* text = _FirstText(*fLanguageTable, key);
	// A language written before a text was added still shows something
	// readable for it.
	if (text == kEmptyText && LaterBuiltInText(key) != nullptr)
		return LaterBuiltInText(key);
	return text;
}

const char*
Preferences::_FirstText(const BMessage& table, const char* key) const
{
	const char* text = nullptr;
	// Index 0 makes the first of several texts for a key win.
	if (table.FindString(key, 0, &text) != B_OK || text == nullptr)
		return kEmptyText;
	return text;
}

std::string
Preferences::CurrentLanguage() const
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	return _FirstText(*fLanguageTable, kLanguageNameKey);
}

BPopUpMenu*
Preferences::LanguageMenu(const char* title) const
{
	return MakeLanguageMenu(title, LanguageNames(), CurrentLanguage());
}

std::vector<std::string>
Preferences::LanguageNames() const
{
	// The built-in name leads the list and is returned alone when the folder cannot be listed.
	std::vector<std::string> names { BuiltInLanguageName() };
	std::string folder;
	std::vector<std::string> entries;
	if (LanguageFolderPath(&folder) != B_OK
	    || ListFolderEntries(folder.c_str(), &entries) != B_OK) {
		std::printf("directory does not exist\n");
		return names;
	}
	std::printf("directory exists\n");
	names.insert(names.end(), entries.begin(), entries.end());
	return names;
}

void
Preferences::CheckLanguageFolder()
{
	std::string folder;
	fLanguageFolderExists = LanguageFolderPath(&folder) == B_OK && IsReadableFolder(folder.c_str());
}

void
Preferences::CreateLanguageFolder()
{
	std::string folder;
	status_t status = LanguageFolderPath(&folder);
	if (status == B_OK)
		status = CreateFolder(folder, 0777);
	if (status != B_OK)
		std::printf("CreateLanguageFolder(): %s\n", BStatusString(status));
	// Looked up again instead of assumed, so the flag is right whether or not creation succeeded.
	CheckLanguageFolder();
}

bool
Preferences::KanjiAvailable()
{
	// The fonts are examined at the first call only; later calls return the stored answer.
	std::call_once(
	    fKanjiChecked, [this] { fKanjiAvailable = FontsCoverKanji(be_plain_font, be_bold_font); });
	return fKanjiAvailable;
}

void
Preferences::SetKanjiAvailable(bool available)
{
	// Uses up the once flag with an empty function, so a later KanjiAvailable cannot overwrite the
	// value set here. If a check is already running on another thread, this waits for it first.
	std::call_once(fKanjiChecked, [] {});
	fKanjiAvailable = available;
}

// #pragma mark - Attribute names

void
Preferences::ReadMimeType()
{
	std::lock_guard<std::recursive_mutex> lock(fLock);
	// Texts handed out point into the names, so once read they stay.
	if (!fMimeNames.IsEmpty())
		return;
	// If nothing was read, the names stay empty and a later call tries again.
	std::string path = FindAttributeRecord();
	if (path.empty())
		std::printf("problem accessing that mimetype\n");
	if (path.empty() || ReadAttributeRecord(path.c_str(), &fMimeNames) != B_OK)
		std::printf("problem reading mimetype\n");
}

const char*
Preferences::GetFieldName(int32 index) const
{
	// Index 12 gives the label of META:url; 13 and above, like negative ones, give the empty
	// marker.
	if (index < 0 || index >= kLabelledFieldCount)
		return kEmptyText;
	return GetText(kLabelledAttributes[index], true);
}

// #pragma mark - Built-in resources

BBitmap*
Preferences::LoadBitmap(const char* name) const
{
	return LoadResourceBitmap(name);
}

BBitmap*
Preferences::LoadRuzuBitmap(int32 mood) const
{
	return LoadRuzuResourceBitmap(mood);
}

const char*
Preferences::LoadString(const char* name) const
{
	return LoadResourceString(name);
}

const char*
Preferences::LoadRuzuString(int32 mood) const
{
	return LoadRuzuResourceString(mood);
}

bool
Preferences::Lock() const
{
	// Waits until the lock is free, so the result is always true. The holder may still call
	// GetText and the other locking methods, but each Lock needs its own Unlock on the same
	// thread.
	fLock.lock();
	return true;
}

void
Preferences::Unlock() const
{
	fLock.unlock();
}
