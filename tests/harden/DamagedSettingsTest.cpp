// A damaged settings file never crashes the program, costs memory in
// proportion to its size at most, and keeps every field that is still good.
#include <cstring>
#include <gtest/gtest.h>

#include <app/Message.h>

#include "AllocationCounter.h"
#include "prefs/Preferences.h"
#include "prefs/SettingsFolderFixture.h"
#include "prefs/SettingsMessages.h"
#include "prefs/SettingsRecord.h"

using namespace harden;

namespace {

// What the reading leaves.
struct Loaded {
	// Tells whether the file was accepted as a whole. A file can be accepted and still have single
	// fields fall back.
	bool fromFile = false;
	bool namesFromMime = false;
	bool iconVisible = false;
	std::array<bool, kFieldCount> visibility {};
	// Heap bytes above the level just before Preferences was constructed, read as soon as its
	// constructor returned.
	size_t peak = 0;
};

// A flattened message built by hand, so that it may break the rules.
class Flat {
public:
	// Layout: name length (2 bytes), name without terminator, type (4), a zero byte, value count
	// (4), then each value as size (4) and bytes. The tests below compute patch offsets from this
	// order, so a change here must reach them too.
	Flat& Field(const std::string& name, type_code type, const std::vector<std::string>& values)
	{
		Put(name.size(), 2);
		fBody += name;
		Put(type, 4);
		fBody += '\0';
		Put(values.size(), 4);
		for (const std::string& value : values) {
			Put(value.size(), 4);
			fBody += value;
		}
		fCount++;
		return *this;
	}

	// The header takes 20 bytes, with the body size at offset 16. Every field must be added before
	// this call, since the count and size are taken here.
	std::string Bytes() const
	{
		std::string out = "ZMSG";
		PutTo(&out, 1, 2);
		PutTo(&out, 0, 2);
		PutTo(&out, 0, 4);
		PutTo(&out, fCount, 4);
		PutTo(&out, fBody.size(), 4);
		return out + fBody;
	}

private:
	// Low byte first: 300 in 2 bytes becomes 0x2c 0x01. Bits above the given width are dropped.
	static void PutTo(std::string* out, uint64 value, int bytes)
	{
		for (int i = 0; i < bytes; i++)
			*out += char(uint8(value >> (8 * i)));
	}
	void Put(uint64 value, int bytes) { PutTo(&fBody, value, bytes); }

	std::string fBody;
	uint32 fCount = 0;
};

// depth levels of messages below the one returned.
std::string
Nested(int32 depth)
{
	// Nested(0) is a message without fields and ends the recursion.
	Flat message;
	if (depth > 0)
		message.Field("m", B_MESSAGE_TYPE, { Nested(depth - 1) });
	return message.Bytes();
}

// Fields 1, 4 and 13 are hidden, so this pattern can't be mistaken for the default, where all are
// visible.
constexpr bool kStoredVisibility[kFieldCount]
    = { true, false, true, true, false, true, true, true, true, true, true, true, true, false };

// A settings file of non-default values; previous[0] replaced when given.
std::string
Settings(const std::string& firstPrevious = "")
{
	std::vector<std::string> visibility;
	for (bool visible : kStoredVisibility)
		visibility.push_back(std::string(1, visible ? '\1' : '\0'));
	std::vector<std::string> previous;
	for (int32 i = 0; i < kPreviousCount; i++) {
		std::string bytes;
		ColourArchive(100 + i).Flatten(&bytes);
		previous.push_back(i == 0 && !firstPrevious.empty() ? firstPrevious : bytes);
	}
	// A zero byte needs the explicit length: a plain "\0" literal would turn into an empty string,
	// a value of size 0.
	return Flat()
	    .Field("GUI Language", B_STRING_TYPE, { std::string("English\0", 8) })
	    .Field("attribute_names_from_mime", B_BOOL_TYPE, { "\1" })
	    .Field("icon_visible", B_BOOL_TYPE, { std::string(1, '\0') })
	    .Field("field_visibility", B_BOOL_TYPE, visibility)
	    .Field("previous", B_MESSAGE_TYPE, previous)
	    .Bytes();
}

// Each test loads its bytes through Load() and compares the result with the defaults or with the
// values Settings() stores.
class DamagedSettingsTest : public SettingsFolderFixture {
protected:
	Loaded Load(const std::string& bytes)
	{
		WriteFile(SettingsFile(), bytes);
		Loaded loaded;
		// Must be paired with GetCapturedStdout() below, as googletest allows one stdout capture
		// at a time and the tests call Load() repeatedly.
		testing::internal::CaptureStdout();
		{
			// Constructed before prefs, so the input string and the written file's buffers are not
			// charged to the reading.
			AllocationPeak peak;
			Preferences prefs;
			loaded.peak = peak.Peak();
			loaded.fromFile = prefs.fSettingsLoaded;
			loaded.namesFromMime = prefs.fAttributeNamesFromMime;
			loaded.iconVisible = prefs.fIconVisible;
			for (int32 i = 0; i < kFieldCount; i++)
				loaded.visibility[i] = prefs.fFieldVisibility[i];
			// Saving at the end must not write the damage back.
			std::remove(SettingsFile().c_str());
		}
		testing::internal::GetCapturedStdout();
		return loaded;
	}

	// The names flag and the icon flag are the opposite of what Settings() stores, so a partly
	// applied file shows up.
	static void ExpectDefaults(const Loaded& loaded, const std::string& what)
	{
		EXPECT_FALSE(loaded.fromFile) << what;
		EXPECT_FALSE(loaded.namesFromMime) << what;
		EXPECT_TRUE(loaded.iconVisible) << what;
		for (bool visible : loaded.visibility)
			EXPECT_TRUE(visible) << what;
	}

	static void ExpectStored(
	    const Loaded& loaded, const std::string& what, bool visibilityToo = true)
	{
		EXPECT_TRUE(loaded.fromFile) << what;
		EXPECT_TRUE(loaded.namesFromMime) << what;
		EXPECT_FALSE(loaded.iconVisible) << what;
		for (int32 i = 0; visibilityToo && i < kFieldCount; i++)
			EXPECT_EQ(loaded.visibility[i], kStoredVisibility[i]) << what << ", field " << i;
	}

	// No more memory than a few times the input beyond a sound file's cost.
	void ExpectBounded(const Loaded& loaded, size_t inputSize, const std::string& what)
	{
		if (AllocationPeak::Available()) {
			// A 1000-byte input may cost 4000 + 65536 bytes more than the sound file did.
			EXPECT_LE(loaded.peak, fSoundPeak + 4 * inputSize + size_t(64) * 1024) << what;
		}
	}

	void SetUp() override
	{
		SettingsFolderFixture::SetUp();
		// Runs before every test: it proves that the unmodified file reads, and supplies the peak
		// that ExpectBounded() builds on.
		Loaded sound = Load(Settings());
		ExpectStored(sound, "the sound file");
		fSoundPeak = sound.peak;
	}

	size_t fSoundPeak = 0;
};

TEST_F(DamagedSettingsTest, EveryTruncationFallsBackToTheDefaults)
{
	const std::string sound = Settings();
	// Starts with an empty file and stops one byte short of the whole. Even fields that lie
	// complete before the cut must not be applied.
	for (size_t length = 0; length < sound.size(); length++) {
		std::string what = "cut to " + std::to_string(length) + " bytes";
		Loaded loaded = Load(sound.substr(0, length));
		ExpectDefaults(loaded, what);
		ExpectBounded(loaded, length, what);
	}
}

TEST_F(DamagedSettingsTest, AFieldOfAnotherTypeFallsBackAlone)
{
	// The fallback for a single field is not always that of a refused file: the icon is shown when
	// the file is refused, but hidden when only its field is lost.
	const struct {
		const char* field;
		std::function<void(const Loaded&, const std::string&)> check;
	} cases[] = {
		{ "attribute_names_from_mime",
		    [](const Loaded& l, const std::string& w) {
		        EXPECT_FALSE(l.namesFromMime) << w;
		        EXPECT_FALSE(l.iconVisible) << w;
		    } },
		{ "icon_visible",
		    [](const Loaded& l, const std::string& w) {
		        EXPECT_TRUE(l.namesFromMime) << w;
		        // Missing means hidden.
		        EXPECT_FALSE(l.iconVisible) << w;
		    } },
		{ "field_visibility",
		    [](const Loaded& l, const std::string& w) {
		        EXPECT_TRUE(l.namesFromMime) << w;
		        for (bool visible : l.visibility)
			        EXPECT_TRUE(visible) << w;
		    } },
	};
	const std::string sound = Settings();
	for (const auto& row : cases) {
		for (type_code flipped : { type_code(B_INT8_TYPE), type_code(FourCC("zzzz")) }) {
			std::string bytes = sound;
			size_t at = bytes.find(row.field);
			ASSERT_NE(at, std::string::npos);
			// The type code directly follows the name. Only these 4 bytes change, so all lengths
			// still add up and the file as a whole stays acceptable.
			size_t code = at + std::strlen(row.field);
			for (int i = 0; i < 4; i++)
				bytes[code + i] = char(uint8(flipped >> (8 * i)));
			std::string what = std::string(row.field) + " made " + std::to_string(flipped);
			Loaded loaded = Load(bytes);
			EXPECT_TRUE(loaded.fromFile) << what;
			row.check(loaded, what);
			// The condition is false at once for the field_visibility row, whose own check expects
			// all visible; the other rows must keep the stored pattern.
			for (int32 i = 0; std::strcmp(row.field, "field_visibility") != 0 && i < kFieldCount;
			     i++) {
				EXPECT_EQ(loaded.visibility[i], kStoredVisibility[i]) << what;
			}
		}
	}
}

TEST_F(DamagedSettingsTest, LengthsPastTheEndAreRefusedWithoutReservingThem)
{
	const std::string sound = Settings();
	// The body size, a field's value count and a value's size.
	size_t valueCount = sound.find("icon_visible") + std::strlen("icon_visible") + 4 + 1;
	// The count is 4 bytes wide, and the size of the first value comes right after it.
	size_t valueSize = valueCount + 4;
	// 16 is the body size's place: 4 bytes of "ZMSG", 2 + 2, 4, and 4 for the field count.
	for (size_t at : { size_t(16), valueCount, valueSize }) {
		// The file's own size is already too much: the true body size is 20 less, because the
		// header is not part of it.
		for (uint32 huge : { uint32(sound.size()), 0x7fffffffu, 0xffffffffu }) {
			std::string bytes = sound;
			for (int i = 0; i < 4; i++)
				bytes[at + i] = char(uint8(huge >> (8 * i)));
			std::string what = "offset " + std::to_string(at) + " set to " + std::to_string(huge);
			Loaded loaded = Load(bytes);
			ExpectDefaults(loaded, what);
			ExpectBounded(loaded, bytes.size(), what);
		}
	}
}

TEST_F(DamagedSettingsTest, NestingUpToTheLimitIsReadAndOneDeeperIsNot)
{
	// The outer message counts as level 0, the colour set as level 1.
	std::string deepest = Nested(BMessage::kMaxNesting - 1);
	// Inside "previous", Nested(n) reaches level n + 1, so this one ends a level past kMaxNesting
	// and the one above exactly on it.
	std::string tooDeep = Nested(BMessage::kMaxNesting);
	// The nested message replaces the first colour set, yet the other settings must still be read.
	Loaded accepted = Load(Settings(deepest));
	ExpectStored(accepted, "nesting 64");
	Loaded refused = Load(Settings(tooDeep));
	// Unlike a wrong type, excess depth in one field costs the whole file.
	ExpectDefaults(refused, "nesting 65");
	ExpectBounded(refused, Settings(tooDeep).size(), "nesting 65");
}

TEST_F(DamagedSettingsTest, AFileOverOneMebibyteIsRefusedUnread)
{
	std::string bytes = Settings();
	// The message at the front stays sound and only zeros are added, so the size alone can cause
	// the refusal.
	bytes.resize((1 << 20) + 1, '\0');
	Loaded loaded = Load(bytes);
	ExpectDefaults(loaded, "1 MiB + 1");
	ExpectBounded(loaded, bytes.size(), "1 MiB + 1");
	// Drops a single padding byte, which puts the two loads on either side of the limit.
	bytes.resize(1 << 20);
	// Bytes after the message are ignored, so exactly 1 MiB still reads.
	ExpectStored(Load(bytes), "1 MiB");
}

} // namespace
