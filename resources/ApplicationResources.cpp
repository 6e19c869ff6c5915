// The executable's built-in resource table: the compiled art, the English
// texts and the records through which the system knows the program.
#include "resources/ApplicationResources.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <app/Message.h>
#include <interface/Bitmap.h>
#include <storage/Resources.h>

#include "resources/ArtData.h"

namespace {

// The type that marks a picture to be stored as an archived bitmap. AddArt compares each art entry
// with it, and LoadResourceBitmap is the way WriteResource reads such pictures back.
constexpr type_code kBitmapType = FourCC("BBMP");

// One default text. It is stored under both its id and its name, so ids must stay unique within
// the table and a changed name breaks lookups by name.
struct TextResource {
	int32 id;
	const char* name;
	const char* text;
};

// The built-in language: ids 101-142 are its entries in the order the
// language module enumerates them, 143 its display name. Texts added later
// follow from 144 on; a language file that lacks them shows these.
constexpr TextResource kTexts[] = {
	{ 101, "META:name", "Name" },
	{ 102, "META:nickname", "Nickname" },
	{ 103, "META:company", "Company" },
	{ 104, "META:address", "Address" },
	{ 105, "META:city", "City" },
	{ 106, "META:state", "State" },
	{ 107, "META:zip", "ZIP" },
	{ 108, "META:country", "Country" },
	{ 109, "META:hphone", "Home Phone" },
	{ 110, "META:wphone", "Work Phone" },
	{ 111, "META:fax", "Fax" },
	{ 112, "META:email", "E-mail" },
	{ 113, "META:url", "URL" },
	{ 114, "META:group", "Group" },
	{ 115, "icon", "Icon" },
	{ 116, "FileMenu", "File" },
	{ 117, "New Person", "New Person" },
	{ 118, "Close", "Close" },
	{ 119, "Save", "Save" },
	{ 120, "Save As", "Save As..." },
	{ 121, "Revert", "Revert" },
	{ 122, "Quit", "Quit" },
	{ 123, "EditMenu", "Edit" },
	{ 124, "Undo", "Undo" },
	{ 125, "Cut", "Cut" },
	{ 126, "Copy", "Copy" },
	{ 127, "Paste", "Paste" },
	{ 128, "Select All", "Select All" },
	{ 129, "MiscMenu", "Misc" },
	{ 130, "Preferences", "Preferences..." },
	{ 131, "About", "About..." },
	{ 132, "PrefWindow", "Preferences" },
	{ 133, "Languages", "Languages" },
	{ 134, "UI Language", "User Interface:" },
	{ 135, "Attribute Language", "Attribute Names:" },
	{ 136, "Current Language", "Current language" },
	{ 137, "MIME-type", "From MIME-type" },
	{ 138, "Fields", "Fields" },
	{ 139, "AboutWindow", "About" },
	{ 140, "Save Changes?", "Do you want to save changes to the '%s' Person file?" },
	{ 141, "Don't Save", "Don't Save" },
	{ 142, "Cancel", "Cancel" },
	{ 143, "GUI Language", "English" },
	{ 144, "Recovered Changes",
	    "People.zem ended before the changes to '%s' were saved. They have been recovered." },
	{ 145, "Recovered Without File",
	    "People.zem ended before the changes to '%s' were saved. They have been recovered, but "
	    "the file is gone, so they will be saved as a new person." },
	{ 146, "Keep", "Keep" },
	{ 147, "Discard", "Discard" },
	{ 148, "Damaged Recovery",
	    "Unsaved changes kept in %s could not be read. The file has been put aside." },
	{ 149, "OK", "OK" },
	{ 160, "Import vCard", "Import vCard..." },
	{ 161, "Export vCard", "Export vCard..." },
	{ 162, "Import Done", "vCard import from %s:" },
	{ 163, "Import Created", "%s created" },
	{ 164, "Import Updated", "%s updated" },
	{ 165, "Import Unchanged", "%s unchanged" },
	{ 166, "Import Skipped", "%s skipped" },
	{ 167, "Import More", "... and %s more." },
	{ 168, "Export Failed", "The vCard could not be written to %s." },
	{ 169, "Drop Refused", "Neither vCards (.vcf) nor Person files, so not opened: %s." },
	{ 190, "Sync Settings", "Sync Settings..." },
	{ 191, "SyncWindow", "Sync Settings" },
	{ 192, "Sync URL", "Server URL:" },
	{ 193, "Sync User", "User name:" },
	{ 194, "Sync Password Command", "Password command:" },
	{ 195, "Sync Folder", "Contacts folder:" },
	{ 196, "Sync Secret Hint",
	    "Without a password command the password comes from the Secret Service." },
	{ 197, "Sync Failed", "Sync failed: %s" },
	{ 198, "Sync Last", "Last synced %s." },
	{ 199, "Sync Never", "Not synced yet." },
	{ 200, "Sync Password", "Password:" },
	{ 201, "Sync No Secret Service",
	    "No Secret Service is running, so the password cannot be kept there. Give a password "
	    "command instead, such as: pass show carddav" },
	{ 202, "Sync Password Not Kept", "The password could not be kept: %s" },
	{ 210, "Save Panel", "Save" },
	{ 211, "Parent Folder", "Parent folder" },
	{ 212, "File Name", "Name:" },
	{ 213, "Save Panel Save", "Save" },
	{ 214, "Replace", "Replace" },
	{ 215, "No File Name", "Please type a name for the file." },
	{ 216, "Name With Slash",
	    "The name \"%s\" cannot be used: a file name must not contain \"/\"." },
	{ 217, "Unusable File Name", "The name \"%s\" cannot be used for a file." },
	{ 218, "Name Is Folder", "\"%s\" is a folder. Please choose another name." },
	{ 219, "Already Exists", "A file named \"%s\" already exists. Do you want to replace it?" },
	{ 220, "Unusable Folder", "The folder \"%s\" cannot be used: %s." },
	// The contacts window and the alerts about contacts that lost fields.
	{ 230, "Open", "Open..." },
	{ 231, "Find Contacts", "Contacts" },
	{ 232, "Search", "Search:" },
	{ 233, "All Groups", "All Groups" },
	{ 234, "Phone", "Phone" },
	{ 235, "Contacts Count", "%s contacts" },
	{ 236, "Move To Trash?", "Do you want to move %s to the trash?" },
	{ 237, "Move To Trash", "Move to Trash" },
	{ 238, "No Contact Fields",
	    "'%s' holds no contact fields. Copies keep them only when they are made with cp -a, "
	    "rsync -X, tar --xattrs or a vCard export; a plain copy, a zip file and most cloud "
	    "folders leave them behind." },
	{ 239, "Missing Companion",
	    "'%s' opens with what it has: some of its values stayed behind in a companion file that "
	    "was not copied along. Missing:" },
	{ 240, "No Contact Fields Mark", "'%s' holds no contact fields: it was copied without them." },
	{ 241, "Missing Companion Mark",
	    "'%s' lost some values: its companion file was not copied along." },
};

// One version record: five numbers, a short and a long information text.
struct VersionRecord {
	// Five 4-byte numbers take 20 bytes, and the two texts 64 and 256, together 340. All numbers
	// come first, so no padding falls between the fields.
	uint32 major, middle, minor, variety, internal;
	// Holds at most 63 characters and the closing NUL; a longer literal in AddVersion does not
	// compile. The same holds for longInfo with 255.
	char shortInfo[64];
	char longInfo[256];
};
// The record goes into the table as raw memory, so its layout is the stored format. This stops the
// build if a changed field alters the size.
static_assert(sizeof(VersionRecord) == 340);

// Adds a text under a type, an id and a name. The name comes before the text here, while
// AddResource takes the name last; both are plain C strings, so the compiler would not notice a
// swap.
void
AddString(BResources& table, type_code type, int32 id, const char* name, const char* text)
{
	// The length includes the closing NUL, so "Undo" is stored as 5 bytes and the loaded data can
	// be used directly as a C string.
	table.AddResource(type, id, text, std::strlen(text) + 1, name);
}

// Bitmaps are kept as flattened archive messages, the form every reader of a
// bitmap resource decodes.
void
AddBitmap(BResources& table, const ArtBitmap& art)
{
	// A BRect includes its right and bottom edges, hence the minus one: art 32 pixels wide spans 0
	// to 31.
	BBitmap bitmap(
	    BRect(0, 0, float(art.width - 1), float(art.height - 1)), B_CMAP8, B_BITMAP_CLEAR_TO_WHITE);
	BMessage archive;
	std::string flat;
	// The steps run from left to right and stop at the first failure: the pixels must be in the
	// bitmap before it is archived, and the archive complete before it is flattened. A picture
	// that fails is reported and left out, and the rest of the table is still built.
	if (bitmap.SetBits(art.pixels, art.width * art.height, 0, B_CMAP8) != B_OK
	    || bitmap.Archive(&archive) != B_OK || archive.Flatten(&flat) != B_OK) {
		printf("built-in bitmap \"%s\" could not be archived\n", art.name);
		return;
	}
	// A flattened message is binary and may contain zero bytes, so its length must come from the
	// string's size and not from strlen, as it does in AddString.
	table.AddResource(kBitmapType, art.id, flat.data(), flat.size(), art.name);
}

// Stores the compiled art in one of two forms, chosen by type. Bitmaps become archives through
// AddBitmap; everything else, the application icons among it, stays raw palette indices.
void
AddArt(BResources& table)
{
	for (int32 i = 0; i < kArtBitmapCount; i++) {
		const ArtBitmap& art = kArtBitmaps[i];
		if (art.type == kBitmapType)
			AddBitmap(table, art);
		else
			table.AddResource(
			    art.type, art.id, art.pixels, size_t(art.width) * size_t(art.height), art.name);
	}
}

void
AddVersion(BResources& table)
{
	// Two records are stored, 680 bytes in all, though only the first is filled in. The empty
	// braces zero the second one, and the unused ends of the first one's texts are zero too, so no
	// stray memory gets into the table.
	VersionRecord records[2] = {};
	records[0] = { 0, 2, 0, 1, 5, "people.zem v0.2a",
		"People.zem, a contact editor with coloured person icons, by its developers" };
	table.AddResource(B_VERSION_INFO_TYPE, 1, records, sizeof(records), "BEOS:APP_VERSION");
}

// Adds the records that describe the program to the system: the file types it handles, its
// signature, its own type, its version and its launch flags.
void
AddApplicationRecords(BResources& table)
{
	BMessage types;
	std::string flat;
	// The message is flattened only if the field was added, and stored only if both worked, so a
	// failure leaves the record out rather than storing an incomplete one.
	if (types.AddString("types", "application/x-person") == B_OK && types.Flatten(&flat) == B_OK)
		table.AddResource(B_MESSAGE_TYPE, 1, flat.data(), flat.size(), "BEOS:FILE_TYPES");
	// A resource is identified by type and id together. The two MIME strings share a type and so
	// need ids 1 and 2, while the other records here can all use 1 because their types differ.
	AddString(table, B_MIME_STRING_TYPE, 1, "BEOS:APP_SIG", "application/x-vnd.qdv-people.zem");
	AddString(table, B_MIME_STRING_TYPE, 2, "BEOS:TYPE", "application/x-vnd.Be-elfexecutable");
	AddVersion(table);
	// Single launch: a later launch hands its documents to the running one.
	const uint32 flags = 0;
	table.AddResource(B_APP_FLAGS_TYPE, 1, &flags, sizeof(flags), "BEOS:APP_FLAGS");
}

// A resource table that fills itself while it is constructed, so there is no moment at which a
// finished object still lacks entries.
class ApplicationTable : public BResources {
public:
	ApplicationTable()
	{
		AddArt(*this);
		for (const TextResource& text : kTexts)
			AddString(*this, B_STRING_TYPE, text.id, text.name, text.text);
		AddApplicationRecords(*this);
		// Has to come last, since everything above adds to the table. New kinds of entries belong
		// before this line.
		SetReadOnly();
	}
};

} // namespace

// Returns the same table on each call. It is built at the first call and belongs to this function,
// so callers must not delete it.
BResources*
ApplicationResources()
{
	// Complete before any caller sees it: the initialisation of a local
	// static runs once, and racing threads wait for it.
	static ApplicationTable sTable;
	return &sTable;
}
