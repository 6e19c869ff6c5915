/*
 * Compares the program's built-in resources with lists written out here, so a changed id, name,
 * type, size or text shows up as a failure. Strings and bitmaps are looked up both in the table,
 * by type and id, and through the loaders the program uses, by name. The loaders return texts that
 * the table owns, but bitmaps that belong to the caller, which is why each bitmap goes into a
 * unique_ptr. The tests only read the table, so they can run in any order, and the last one reads
 * it from several threads at once.
 */
#include <chrono>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <app/Message.h>
#include <interface/Bitmap.h>
#include <storage/Resources.h>

#include "resources/ApplicationResources.h"
#include "resources/ResourceLoaders.h"

namespace {

constexpr type_code kBitmapType = FourCC("BBMP");

const BResources*
Table()
{
	return ApplicationResources();
}

// The key is the resource's name, by which the program asks for the text; the text is what it
// gets.
struct TextCase {
	int32 id;
	const char* key;
	const char* text;
};

// The key must match exactly, while the same text may stand under several keys: "Save" belongs to
// 119, 210 and 213. A string added to the resources also changes the counts in the first test
// below.
const TextCase kLanguage[] = {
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
	{ 230, "Open", "Open..." },
	{ 231, "Find Contacts", "Contacts" },
	{ 232, "Search", "Search:" },
	{ 233, "All Groups", "All Groups" },
	{ 234, "Phone", "Phone" },
	{ 235, "Contacts Count", "%s contacts" },
	{ 236, "Move To Trash?", "Do you want to move %s to the trash?" },
	{ 237, "Move To Trash", "Move to Trash" },
};

// The pictures are square with one byte per pixel, so the side alone gives the bounds, the row
// length and the total size.
struct BitmapCase {
	int32 id;
	const char* name;
	int32 side;
};

// The first five are the moods, in the order of their numbers 0 to 4, and their names double as
// captions.
const BitmapCase kBitmaps[] = {
	{ 500, "Ruzu wa okkotteiru desu", 32 },
	{ 501, "Ruzu wa naiteru desu", 32 },
	{ 502, "Ruzu wa ureshii desu", 32 },
	{ 503, "Ruzu wa nemui desu", 32 },
	{ 504, "Ruzu wa mezameteru desu", 32 },
	{ 1000, "People.zem Button (on)", 16 },
	{ 1001, "People.zem Button (off)", 16 },
	{ 1002, "Cancel Button (on)", 16 },
	{ 1003, "Cancel Button (off)", 16 },
	{ 1004, "OK Button (on)", 16 },
	{ 1005, "OK Button (off)", 16 },
	{ 1006, "Person Large", 32 },
	{ 1007, "Person Small", 16 },
};

// Returns a copy, so the bytes can still be compared after the bitmap has been changed or deleted.
std::vector<uint8>
Pixels(const BBitmap& bitmap)
{
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	return std::vector<uint8>(bits, bits + bitmap.BitsLength());
}

} // namespace

TEST(CatalogueTest, HoldsOneHundredAndFifteenResourcesOfTheirTypes)
{
	// The counts by type below add up to this total, so a resource of any other type would be
	// noticed too.
	EXPECT_EQ(Table()->CountResources(), 115);
	const std::pair<type_code, int32> counts[] = { { kBitmapType, 13 }, { B_STRING_TYPE, 95 },
		{ B_LARGE_ICON_TYPE, 1 }, { B_MINI_ICON_TYPE, 1 }, { B_MESSAGE_TYPE, 1 },
		{ B_MIME_STRING_TYPE, 2 }, { B_VERSION_INFO_TYPE, 1 }, { B_APP_FLAGS_TYPE, 1 } };
	for (auto [type, count] : counts)
		EXPECT_EQ(Table()->CountResources(type), count) << std::hex << type;
	EXPECT_TRUE(Table()->IsReadOnly());
}

TEST(CatalogueTest, LanguageInIdOrder)
{
	for (const TextCase& c : kLanguage) {
		const char* name = nullptr;
		size_t length = 0;
		// Goes from id to name here and from name to text below, so both ways into the table must
		// agree.
		ASSERT_TRUE(Table()->GetResourceInfo(B_STRING_TYPE, c.id, &name, &length)) << c.id;
		EXPECT_STREQ(name, c.key) << c.id;
		// The stored length includes the closing NUL: "Name" takes 5 bytes.
		EXPECT_EQ(length, strlen(c.text) + 1) << c.key;
		EXPECT_STREQ(LoadResourceString(name), c.text) << c.key;
	}
	// 100 and 150 lie just outside the first run of ids, 101 to 149.
	EXPECT_FALSE(Table()->HasResource(B_STRING_TYPE, 100));
	EXPECT_FALSE(Table()->HasResource(B_STRING_TYPE, 150));
}

TEST(CatalogueTest, TextsThatMatter)
{
	EXPECT_STREQ(LoadResourceString("GUI Language"), "English");
	EXPECT_STREQ(LoadResourceString("Save Changes?"),
	    "Do you want to save changes to the '%s' Person file?");
	// The same pointer each time: the table owns the text for the whole run.
	EXPECT_EQ(LoadResourceString("Cancel"), LoadResourceString("Cancel"));
	// A name that belongs to a bitmap is not found as a string, and neither another case nor a
	// trailing blank is forgiven.
	EXPECT_EQ(LoadResourceString("Cancel Button (on)"), nullptr);
	EXPECT_EQ(LoadResourceString("cancel"), nullptr);
	EXPECT_EQ(LoadResourceString("Cancel "), nullptr);
}

TEST(CatalogueTest, BitmapsByNameAndId)
{
	for (const BitmapCase& c : kBitmaps) {
		const char* name = nullptr;
		ASSERT_TRUE(Table()->GetResourceInfo(kBitmapType, c.id, &name, nullptr)) << c.id;
		EXPECT_STREQ(name, c.name);
		std::unique_ptr<BBitmap> bitmap(LoadResourceBitmap(c.name));
		ASSERT_NE(bitmap, nullptr) << c.name;
		EXPECT_EQ(bitmap->ColorSpace(), B_CMAP8) << c.name;
		// A BRect includes its last row and column, so 32 pixels run from 0 to 31.
		EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, c.side - 1, c.side - 1)) << c.name;
		// Both 16 and 32 are multiples of four, so rows padded to four bytes gain nothing and the
		// size below is simply side times side.
		EXPECT_EQ(bitmap->BytesPerRow(), c.side) << c.name;
		EXPECT_EQ(bitmap->BitsLength(), c.side * c.side) << c.name;
		EXPECT_EQ(bitmap->Flags(), uint32(B_BITMAP_CLEAR_TO_WHITE)) << c.name;
		// Every picture stands on the transparent index.
		EXPECT_EQ(Pixels(*bitmap)[0], B_TRANSPARENT_MAGIC_CMAP8) << c.name;
	}
}

TEST(CatalogueTest, BitmapResourceIsAFlattenedArchive)
{
	size_t length = 0;
	const void* data = Table()->LoadResource(kBitmapType, "Person Small", &length);
	// Fatal, because the bytes are unflattened next.
	ASSERT_NE(data, nullptr);
	BMessage archive;
	ASSERT_EQ(archive.Unflatten(static_cast<const char*>(data), ssize_t(length)), B_OK);
	EXPECT_STREQ(archive.GetString("class"), "BBitmap");
	// The default of 0 differs from the expected value here and in the next two checks, so a
	// missing field fails as well.
	EXPECT_EQ(archive.GetInt32("_cspace", 0), int32(B_CMAP8));
	EXPECT_EQ(archive.GetInt32("_bmflags", 0), 1);
	EXPECT_EQ(archive.GetInt32("_rowbytes", 0), 16);
	BRect frame;
	EXPECT_EQ(archive.FindRect("_frame", &frame), B_OK);
	EXPECT_EQ(frame, BRect(0, 0, 15, 15));
	const void* pixels = nullptr;
	ssize_t size = 0;
	EXPECT_EQ(archive.FindData("_data", B_RAW_TYPE, &pixels, &size), B_OK);
	// 16 rows of 16 bytes.
	EXPECT_EQ(size, 256);
}

TEST(CatalogueTest, MoodsNameTheirBitmaps)
{
	// The two ends fix the order of the moods; the loop below then ties each caption to its
	// picture.
	EXPECT_STREQ(LoadRuzuResourceString(0), "Ruzu wa okkotteiru desu");
	EXPECT_STREQ(LoadRuzuResourceString(4), "Ruzu wa mezameteru desu");
	for (int32 mood = 0; mood < kMoodCount; mood++) {
		const char* caption = LoadRuzuResourceString(mood);
		ASSERT_NE(caption, nullptr) << mood;
		// A caption is also the name of its bitmap, so loading by number and loading by caption
		// must give the same pixels.
		std::unique_ptr<BBitmap> byMood(LoadRuzuResourceBitmap(mood));
		std::unique_ptr<BBitmap> byName(LoadResourceBitmap(caption));
		ASSERT_NE(byMood, nullptr) << mood;
		ASSERT_NE(byName, nullptr) << mood;
		EXPECT_EQ(Pixels(*byMood), Pixels(*byName)) << caption;
	}
	// -1 and 5 lie just outside the moods. 500 is the resource id of the first face and must not
	// be taken for a mood.
	for (int32 mood : { -1, 5, 500 }) {
		EXPECT_EQ(LoadRuzuResourceString(mood), nullptr) << mood;
		EXPECT_EQ(LoadRuzuResourceBitmap(mood), nullptr) << mood;
	}
}

TEST(CatalogueTest, MoodsDiffer)
{
	std::vector<std::vector<uint8>> seen;
	for (int32 mood = 0; mood < kMoodCount; mood++) {
		std::unique_ptr<BBitmap> face(LoadRuzuResourceBitmap(mood));
		ASSERT_NE(face, nullptr);
		// Each face is compared with all those before it, so every pair is checked once.
		for (const auto& other : seen)
			EXPECT_NE(Pixels(*face), other) << "mood " << mood;
		seen.push_back(Pixels(*face));
	}
}

TEST(CatalogueTest, EveryLoadDecodesAfresh)
{
	std::unique_ptr<BBitmap> first(LoadResourceBitmap("Person Large"));
	ASSERT_NE(first, nullptr);
	// Copied before the bitmap is overwritten, since the second load is compared with it.
	std::vector<uint8> original = Pixels(*first);
	// If the loader shared its pixels, the second bitmap would show these 7s.
	std::memset(first->Bits(), 7, size_t(first->BitsLength()));
	std::unique_ptr<BBitmap> second(LoadResourceBitmap("Person Large"));
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(Pixels(*second), original);
	// Names are matched by case here too, and a null name gives null.
	EXPECT_EQ(LoadResourceBitmap("Person large"), nullptr);
	EXPECT_EQ(LoadResourceBitmap(nullptr), nullptr);
}

TEST(CatalogueTest, ApplicationIcons)
{
	const std::pair<type_code, const char*> icons[]
	    = { { B_LARGE_ICON_TYPE, "BEOS:L:STD_ICON" }, { B_MINI_ICON_TYPE, "BEOS:M:STD_ICON" } };
	// One byte per pixel: 32 * 32 = 1024 and 16 * 16 = 256.
	size_t sizes[] = { 1024, 256 };
	for (int32 i = 0; i < 2; i++) {
		const char* name = nullptr;
		size_t length = 0;
		// Both icons have id 101, as does the string "META:name": an id is unique only within its
		// type.
		ASSERT_TRUE(Table()->GetResourceInfo(icons[i].first, 101, &name, &length));
		EXPECT_STREQ(name, icons[i].second);
		EXPECT_EQ(length, sizes[i]);
		// Unlike the bitmaps, the icons are bare pixels with no archive around them, so the first
		// byte is already the top left pixel.
		const uint8* pixels
		    = static_cast<const uint8*>(Table()->LoadResource(icons[i].first, 101, nullptr));
		EXPECT_EQ(pixels[0], B_TRANSPARENT_MAGIC_CMAP8);
	}
}

TEST(CatalogueTest, ApplicationRecords)
{
	size_t length = 0;
	const void* types = Table()->LoadResource(B_MESSAGE_TYPE, "BEOS:FILE_TYPES", &length);
	ASSERT_NE(types, nullptr);
	BMessage message;
	// Fatal, because the fields are read from the unpacked message below.
	ASSERT_EQ(message.Unflatten(static_cast<const char*>(types), ssize_t(length)), B_OK);
	type_code type = 0;
	int32 count = 0;
	EXPECT_EQ(message.GetInfo("types", &type, &count), B_OK);
	// Exactly one type, so another one added to the list would fail here although the first still
	// matched.
	EXPECT_EQ(count, 1);
	EXPECT_STREQ(message.GetString("types"), "application/x-person");

	struct StringCase {
		int32 id;
		const char* name;
		const char* value;
	} strings[] = {
		{ 1, "BEOS:APP_SIG", "application/x-vnd.qdv-people.zem" },
		{ 2, "BEOS:TYPE", "application/x-vnd.Be-elfexecutable" },
	};
	for (const StringCase& c : strings) {
		const char* value
		    = static_cast<const char*>(Table()->LoadResource(B_MIME_STRING_TYPE, c.name, &length));
		ASSERT_NE(value, nullptr) << c.name;
		EXPECT_STREQ(value, c.value);
		EXPECT_EQ(length, strlen(c.value) + 1);
		// Compares pointers, not text: looking up by id and by name must lead to the same stored
		// bytes.
		EXPECT_EQ(Table()->LoadResource(B_MIME_STRING_TYPE, c.id, nullptr), value);
	}

	const uint32* flags
	    = static_cast<const uint32*>(Table()->LoadResource(B_APP_FLAGS_TYPE, 1, &length));
	ASSERT_NE(flags, nullptr);
	// Checked next to the value, because the pointer was simply cast to a 32-bit number.
	EXPECT_EQ(length, 4u);
	EXPECT_EQ(*flags, 0u);
}

TEST(CatalogueTest, VersionRecords)
{
	size_t length = 0;
	const uint8* data = static_cast<const uint8*>(
	    Table()->LoadResource(B_VERSION_INFO_TYPE, "BEOS:APP_VERSION", &length));
	ASSERT_NE(data, nullptr);
	// Two records of 340 bytes, each with 20 for five numbers, 64 for the short text and 256 for
	// the long one. It is fatal because everything below reads at fixed offsets.
	ASSERT_EQ(length, 680u);
	uint32 numbers[5];
	// Copied out because the resource's bytes need not be aligned for 32-bit numbers.
	std::memcpy(numbers, data, sizeof(numbers));
	const uint32 expected[5] = { 0, 2, 0, 1, 5 };
	for (int32 i = 0; i < 5; i++)
		EXPECT_EQ(numbers[i], expected[i]) << "number " << i;
	const char* shortInfo = reinterpret_cast<const char*>(data + 20);
	EXPECT_STREQ(shortInfo, "people.zem v0.2a");
	// NUL-padded: nothing after the text within its 64 bytes.
	for (size_t i = strlen(shortInfo); i < 64; i++)
		EXPECT_EQ(shortInfo[i], '\0') << i;
	// 84 is 20 + 64, the end of the short text.
	const char* longInfo = reinterpret_cast<const char*>(data + 84);
	EXPECT_GT(strnlen(longInfo, 256), 0u);
	// A length below 256 means that the closing NUL lies within the field. strnlen keeps the check
	// from running on into the second record.
	EXPECT_LT(strnlen(longInfo, 256), 256u);
	// The second record, the system's slot, is unused.
	for (size_t i = 340; i < 680; i++)
		EXPECT_EQ(data[i], 0) << i;
}

TEST(CatalogueTest, LookupsFromManyThreads)
{
	// Each round looks up every listed string and every mood and adds one for each hit. The sum is
	// returned, so the assertions stay in the test's own thread.
	auto work = [] {
		int32 found = 0;
		for (int32 round = 0; round < 20; round++) {
			for (const TextCase& c : kLanguage)
				found += LoadResourceString(c.key) != nullptr;
			for (int32 mood = 0; mood < kMoodCount; mood++) {
				std::unique_ptr<BBitmap> face(LoadRuzuResourceBitmap(mood));
				// A mood counts once, and only when both its picture and its caption were found.
				found += face != nullptr && LoadRuzuResourceString(mood) != nullptr;
			}
		}
		return found;
	};
	std::vector<std::future<int32>> results;
	// The async policy gives each call a thread of its own. Without it the work might be put off
	// until its result was asked for, and nothing would run side by side.
	for (int32 i = 0; i < 6; i++)
		results.push_back(std::async(std::launch::async, work));
	for (auto& result : results) {
		// Checks that the thread has finished before get is called, since get itself waits without
		// a limit.
		ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
		// Each thread must find everything in all 20 rounds. The 91 listed strings make 1820 hits,
		// and each mood adds 20 more, so a single failed lookup shows.
		EXPECT_EQ(result.get(), 20 * (int32(std::size(kLanguage)) + kMoodCount));
	}
}
