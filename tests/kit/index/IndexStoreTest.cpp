/*
 * Checks the binary image of an index snapshot and the file that holds it. Valid snapshots must
 * come back equal after encoding and decoding, while cut, altered or badly structured images must
 * be refused. The small builders write the payload by hand in the order the decoder reads it, and
 * WithPayload gives it a matching header, so they have to change together with the format. The
 * last tests go through Save and Load on a real disk.
 */
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <storage/IndexStore.h>

#include "IndexSandbox.h"

namespace {

// The values stand in the order of the snapshot's attributes, one for each, with an empty optional
// where the file lacks that attribute.
IndexRecord
Record(dev_t device, ino_t node, std::vector<std::optional<std::string>> values)
{
	IndexRecord record;
	record.device = device;
	record.node = node;
	record.modified = 1700000000123456789;
	// A negative time shows whether the sign survives being stored in 64 bits.
	record.changed = -5;
	record.values = std::move(values);
	return record;
}

// Covers the cases a format could mix up: a missing value beside a present one, an empty value
// that is still present, a NUL inside a value, a path with a space and a non-ASCII letter, and a
// file on another device than the root. othersSince is left at its default.
IndexSnapshot
Sample()
{
	IndexSnapshot snapshot;
	snapshot.root = "/home/someone";
	snapshot.rootDevice = 0x803;
	snapshot.rootNode = 12345678901ull;
	snapshot.takenAt = 1700000001000000000;
	snapshot.attributes = { "META:group", "META:email" };
	snapshot.files.emplace_back("/home/someone/a", Record(0x803, 1, { Stored("Friends"), {} }));
	snapshot.files.emplace_back("/home/someone/b c/ü", Record(0x803, 2, { {}, Stored("x@y") }));
	snapshot.files.emplace_back("/home/someone/nul", Record(7, 3, { std::string("a\0b", 3), "" }));
	snapshot.folders = { { "/home/someone", 12345678901ull }, { "/home/someone/b c", 9 } };
	return snapshot;
}

std::string
Encoded(const IndexSnapshot& snapshot)
{
	std::string bytes;
	// ASSERT_EQ returns without a value, so it cannot be used in a function that returns a string.
	EXPECT_EQ(IndexStore::Encode(snapshot, &bytes), B_OK);
	return bytes;
}

// Replaces the payload of an image and fixes its size and checksum, so a
// test reaches the structure checks behind the checksum.
std::string
WithPayload(std::string image, const std::string& payload)
{
	// Only the header of the old image is kept. The checksum sits at byte 12 and the payload size
	// at byte 16; the bytes before them, with the version at byte 8, stay as they were.
	image.resize(IndexStore::kHeaderSize);
	uint32 checksum = IndexStore::Checksum(payload.data(), payload.size());
	uint64 size = payload.size();
	memcpy(&image[12], &checksum, 4);
	memcpy(&image[16], &size, 8);
	return image + payload;
}

std::string
U32(uint32 value)
{
	return std::string(reinterpret_cast<const char*>(&value), 4);
}

std::string
U64(uint64 value)
{
	return std::string(reinterpret_cast<const char*>(&value), 8);
}

std::string
Str(const std::string& text)
{
	return U32(uint32(text.size())) + text;
}

// Root, device, node, the two times, then the attribute list.
std::string
PayloadHead(uint32 attributeCount)
{
	// The root takes 4 + 2 bytes and the four numbers 32, so the attribute count starts at byte
	// 38. Cutting the head at 38 lets a test put in its own count, and cutting it at 30 drops the
	// second time.
	std::string head = Str("/r") + U64(1) + U64(2) + U64(3) + U64(3) + U32(attributeCount);
	for (uint32 i = 0; i < attributeCount; i++)
		head += Str("A" + std::to_string(i));
	return head;
}

} // namespace

TEST(IndexStoreTest, RoundTripKeepsEveryField)
{
	IndexSnapshot snapshot = Sample();
	IndexSnapshot decoded;
	std::string bytes = Encoded(snapshot);
	ASSERT_EQ(IndexStore::Decode(bytes.data(), bytes.size(), &decoded), B_OK);
	EXPECT_EQ(decoded, snapshot);
}

TEST(IndexStoreTest, EmptySnapshotRoundTrips)
{
	IndexSnapshot snapshot;
	// Starts out filled, so a field that Decode left alone would show up as a difference.
	IndexSnapshot decoded = Sample();
	std::string bytes = Encoded(snapshot);
	ASSERT_EQ(IndexStore::Decode(bytes.data(), bytes.size(), &decoded), B_OK);
	EXPECT_EQ(decoded, snapshot);
}

TEST(IndexStoreTest, EveryTruncationIsRejected)
{
	std::string bytes = Encoded(Sample());
	for (size_t size = 0; size < bytes.size(); size++) {
		IndexSnapshot decoded;
		// The status depends on where the cut falls, so any failure will do.
		EXPECT_NE(IndexStore::Decode(bytes.data(), size, &decoded), B_OK) << "size " << size;
	}
}

TEST(IndexStoreTest, EveryFlippedByteIsRejected)
{
	std::string bytes = Encoded(Sample());
	// The offsets run over the header too. The checksum covers the payload alone, so damage to the
	// header has to be noticed some other way.
	for (size_t offset = 0; offset < bytes.size(); offset++) {
		for (uint8 flip : { 0x01, 0x80 }) {
			std::string damaged = bytes;
			damaged[offset] = char(damaged[offset] ^ flip);
			IndexSnapshot decoded;
			EXPECT_NE(IndexStore::Decode(damaged.data(), damaged.size(), &decoded), B_OK)
			    << "offset " << offset << " flip " << int(flip);
		}
	}
}

TEST(IndexStoreTest, AnotherVersionIsReportedAsSuch)
{
	std::string bytes = Encoded(Sample());
	uint32 version = IndexStore::kVersion + 1;
	memcpy(&bytes[8], &version, 4);
	IndexSnapshot decoded;
	EXPECT_EQ(IndexStore::Decode(bytes.data(), bytes.size(), &decoded), B_UNSUPPORTED_VERSION);
}

// A cache of the version before has no time of its own for the files it
// does not list: they were as current as the rest.
TEST(IndexStoreTest, TheVersionBeforeIsStillRead)
{
	IndexSnapshot snapshot = Sample();
	// Set apart from takenAt, so the final comparison can tell a value filled in from takenAt from
	// one carried over.
	snapshot.othersSince = snapshot.takenAt - 5;
	std::string bytes = Encoded(snapshot);
	std::string payload = bytes.substr(IndexStore::kHeaderSize);
	// The root (its length and bytes), device, node and time, then the
	// newer field.
	payload.erase(4 + snapshot.root.size() + 3 * 8, 8);
	// The erased field makes the payload 8 bytes shorter, so its size and checksum must be made
	// anew. The version is outside the checksum and can be changed afterwards.
	std::string old = WithPayload(bytes, payload);
	uint32 version = IndexStore::kOldVersion;
	memcpy(&old[8], &version, 4);
	IndexSnapshot decoded;
	ASSERT_EQ(IndexStore::Decode(old.data(), old.size(), &decoded), B_OK);
	snapshot.othersSince = snapshot.takenAt;
	EXPECT_EQ(decoded, snapshot);
}

TEST(IndexStoreTest, StructureBehindAGoodChecksumIsChecked)
{
	// Lends its header to each row; its own payload is thrown away.
	const std::string image = Encoded(IndexSnapshot());
	// Path, device, inode and the two file times. A row goes on with the 64-bit mask of the values
	// present, then those values, then the folder count and the folders.
	const std::string fileHead = Str("/r/f") + U64(1) + U64(2) + U64(3) + U64(4);
	struct Case {
		const char* what;
		std::string payload;
	} cases[] = {
		{ "nothing", "" },
		{ "root longer than the payload", U32(1000) + "/r" },
		{ "no time for the files not listed", PayloadHead(0).substr(0, 30) + U32(0) },
		{ "too many attributes", PayloadHead(0).substr(0, 38) + U32(65) },
		{ "attribute count beyond the bytes", PayloadHead(0).substr(0, 38) + U32(60) },
		{ "file count beyond the bytes", PayloadHead(1) + U64(uint64(1) << 60) },
		{ "file count one too many", PayloadHead(1) + U64(2) + fileHead + U64(0) + U64(0) },
		{ "mask bit beyond the attributes", PayloadHead(1) + U64(1) + fileHead + U64(2) + U64(0) },
		{ "value longer than the payload", PayloadHead(1) + U64(1) + fileHead + U64(1) + U32(9) },
		{ "no folder count", PayloadHead(1) + U64(1) + fileHead + U64(0) },
		{ "folder count beyond the bytes",
		    PayloadHead(1) + U64(1) + fileHead + U64(0) + U64(uint64(1) << 60) },
		{ "folder path longer than the payload",
		    PayloadHead(1) + U64(1) + fileHead + U64(0) + U64(1) + U32(99) + U64(5) },
		{ "folder without its inode",
		    PayloadHead(1) + U64(1) + fileHead + U64(0) + U64(1) + Str("/r") },
		{ "trailing bytes", PayloadHead(1) + U64(1) + fileHead + U64(0) + U64(0) + "x" },
	};
	for (const Case& test : cases) {
		std::string bytes = WithPayload(image, test.payload);
		IndexSnapshot decoded;
		EXPECT_EQ(IndexStore::Decode(bytes.data(), bytes.size(), &decoded), B_BAD_DATA)
		    << test.what;
	}
	// The same builder with sound counts is accepted, so the rows above
	// fail for their one fault.
	std::string good = WithPayload(image,
	    PayloadHead(1) + U64(1) + fileHead + U64(1) + Str("v") + U64(1) + Str("/r") + U64(5));
	IndexSnapshot decoded;
	ASSERT_EQ(IndexStore::Decode(good.data(), good.size(), &decoded), B_OK);
	ASSERT_EQ(decoded.files.size(), 1u);
	EXPECT_EQ(decoded.files[0].second.values[0], "v");
	EXPECT_EQ(decoded.folders, (std::vector<IndexFolder> { { "/r", 5 } }));
}

// Tens of thousands of entries are decoded in parts on several threads:
// every entry must land in its place, and a fault in the last one must
// still be found.
TEST(IndexStoreTest, ALargeSnapshotRoundTripsAndItsLastEntryIsChecked)
{
	IndexSnapshot snapshot = Sample();
	snapshot.attributes = { "META:name", "META:email", "META:group" };
	snapshot.files.clear();
	for (int i = 0; i < 20011; i++) {
		std::string number = std::to_string(i);
		// The second value is missing for every fifth file, so masks of 5 and 7 alternate and
		// entries differ in length. An empty group is still stored as one NUL and counts as
		// present.
		std::vector<std::optional<std::string>> values = { Stored("Person " + number), {},
			Stored(i % 3 == 0 ? "" : "Group " + std::to_string(i % 7)) };
		if (i % 5 != 0)
			values[1] = Stored("person" + number + "@example.org, a longer address list");
		snapshot.files.emplace_back("/home/someone/d" + std::to_string(i % 97) + "/p" + number,
		    Record(0x803, ino_t(i), values));
	}
	std::string bytes = Encoded(snapshot);
	IndexSnapshot decoded;
	// The second round decodes into the snapshot the first one filled, so old entries must be
	// replaced and not added to.
	for (DecodeThreads threads : { DecodeThreads::kOne, DecodeThreads::kSeveral }) {
		ASSERT_EQ(IndexStore::Decode(bytes.data(), bytes.size(), &decoded, threads), B_OK);
		EXPECT_TRUE(decoded == snapshot);
	}

	// The last file's mask, just before its values, gains a bit beyond the
	// attributes; the folders follow.
	std::string payload = bytes.substr(IndexStore::kHeaderSize);
	// The mask is found by counting back from the end. The folder count takes 8 bytes and the two
	// folders 25 and 29, 62 in all. File 20010 has a name of 13 bytes and a group of 1, each after
	// a 4-byte length, which makes 22. With its own 8 bytes, the mask starts 92 bytes before the
	// end.
	size_t folders = 8;
	for (const IndexFolder& folder : snapshot.folders)
		folders += 4 + folder.path.size() + 8;
	const IndexedFile& last = snapshot.files.back();
	size_t values = 0;
	for (const std::optional<std::string>& value : last.second.values)
		values += value.has_value() ? 4 + value->size() : 0;
	size_t mask = payload.size() - folders - values - 8;
	uint64 bits = 0;
	for (size_t i = 0; i < last.second.values.size(); i++)
		bits |= last.second.values[i].has_value() ? uint64(1) << i : 0;
	// Proves the offset before anything is damaged: name and group are present, so the mask is 1 +
	// 4 = 5.
	ASSERT_EQ(payload.substr(mask, 8), U64(bits));
	// On a little-endian machine the last byte holds the top bits, so this sets bit 63, while
	// three attributes use only bits 0 to 2.
	payload[mask + 7] = char(0x80);
	std::string damaged = WithPayload(bytes, payload);
	for (DecodeThreads threads : { DecodeThreads::kOne, DecodeThreads::kSeveral }) {
		EXPECT_EQ(
		    IndexStore::Decode(damaged.data(), damaged.size(), &decoded, threads), B_BAD_DATA);
	}
}

TEST(IndexStoreTest, EncodeRefusesWhatItCannotStore)
{
	IndexSnapshot tooMany;
	tooMany.attributes.assign(IndexStore::kMaxAttributes + 1, "A");
	std::string bytes;
	EXPECT_EQ(IndexStore::Encode(tooMany, &bytes), B_BAD_VALUE);

	IndexSnapshot mismatched = Sample();
	// Leaves one value for two attributes, which breaks the rule of one slot for each.
	mismatched.files[0].second.values.pop_back();
	EXPECT_EQ(IndexStore::Encode(mismatched, &bytes), B_BAD_VALUE);
}

TEST(IndexStoreTest, SaveMakesPrivateFoldersAndLeavesNoTemporaryFile)
{
	IndexSandbox sandbox;
	std::string path = sandbox.Path("deep/er/cache");
	ASSERT_EQ(IndexStore::Save(path, Sample()), B_OK);
	IndexSnapshot loaded;
	ASSERT_EQ(IndexStore::Load(path, &loaded), B_OK);
	EXPECT_EQ(loaded, Sample());

	struct stat info;
	ASSERT_EQ(stat(sandbox.Path("deep/er").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0700u);
	ASSERT_EQ(stat(path.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	// The cache itself must be the only entry; a temporary file left behind would make it two.
	size_t entries = 0;
	for (const auto& entry : std::filesystem::directory_iterator(sandbox.Path("deep/er"))) {
		(void)entry;
		entries++;
	}
	EXPECT_EQ(entries, 1u);
}

TEST(IndexStoreTest, LoadAndSaveReportFailures)
{
	IndexSandbox sandbox;
	IndexSnapshot loaded;
	EXPECT_EQ(IndexStore::Load(sandbox.Path("missing"), &loaded), B_ENTRY_NOT_FOUND);

	// A regular file cannot be a parent folder, so Save has nowhere to put the cache.
	sandbox.MakeFile("plain");
	EXPECT_NE(IndexStore::Save(sandbox.Path("plain/cache"), Sample()), B_OK);

	ASSERT_EQ(IndexStore::Save(sandbox.Path("real"), Sample()), B_OK);
	// The target is a sound cache, so a refusal can only come from the link itself.
	ASSERT_EQ(symlink(sandbox.Path("real").c_str(), sandbox.Path("link").c_str()), 0);
	EXPECT_NE(IndexStore::Load(sandbox.Path("link"), &loaded), B_OK);
	// An empty relative path names the home folder, which is there but is no cache file.
	EXPECT_EQ(IndexStore::Load(sandbox.Path(""), &loaded), B_BAD_DATA);
}

// A FIFO has no writer, so opening it to read would wait for ever.
TEST(IndexStoreTest, LoadNeverWaitsOnAFifo)
{
	IndexSandbox sandbox;
	TestReaper reaper(30, "loading a FIFO");
	ASSERT_EQ(mkfifo(sandbox.Path("fifo").c_str(), 0600), 0);
	IndexSnapshot loaded;
	EXPECT_EQ(IndexStore::Load(sandbox.Path("fifo"), &loaded), B_BAD_DATA);
}
