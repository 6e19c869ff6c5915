// The sync state reads back as it was written, whatever bytes the cards
// and fields hold, and damaged state reads as no state instead of a part.
#include "sync/SyncState.h"

#include <gtest/gtest.h>

#include "common/ScratchFolder.h"

namespace {

// Builds one sample state, writes and reads it through Save and Load, and feeds Decode a table of
// altered encodings. Each test starts from Sample, and ExpectSame compares two states field by
// field, entry by entry. The damage cases edit the output of Encode by searching for its text
// markers, such as "card " with a length, "etag " and "end ", so they depend on that layout.
SyncState
Sample()
{
	SyncState state;
	state.url = "https://dav.example.org/";
	state.folder = "/home/a/people";
	state.book = "https://dav.example.org/alice/book/";
	state.syncCollection = true;
	state.token = "http://radicale.org/ns/sync/7";
	state.changeTag = "\"ct 7\n\"";
	SyncEntry entry;
	entry.href = "/alice/book/a b.vcf";
	entry.etag = "\"1\"";
	// The note's second line, "b 12", has the shape of an item name with a length, so a reader
	// that looked for items instead of counting bytes would trip over it.
	entry.card = "BEGIN:VCARD\r\nNOTE:a\nb 12\n\r\nEND:VCARD\r\n";
	entry.local.uid = "urn:uuid:1";
	entry.local.fields[kFieldName] = "Ann\nLee 3";
	// The length is given because a string made from the bare literal would stop at the zero byte
	// and hold only "x".
	entry.local.fields[kFieldGroup] = std::string("x\0y", 3);
	entry.local.kept = "NOTE:kept";
	entry.file = "Ann Lee";
	entry.inode = 1234567;
	entry.changeTime = 1700000000123456789;
	state.entries[entry.href] = entry;
	entry.href = "/alice/book/b.vcf";
	entry.file = "Bo";
	state.entries[entry.href] = entry;
	return state;
}

void
ExpectSame(const SyncState& a, const SyncState& b)
{
	EXPECT_EQ(a.url, b.url);
	EXPECT_EQ(a.folder, b.folder);
	EXPECT_EQ(a.book, b.book);
	EXPECT_EQ(a.syncCollection, b.syncCollection);
	EXPECT_EQ(a.token, b.token);
	EXPECT_EQ(a.changeTag, b.changeTag);
	ASSERT_EQ(a.entries.size(), b.entries.size());
	for (const auto& [href, entry] : a.entries) {
		// Equal sizes do not prove equal keys; an href that b lacks makes at() throw, which fails
		// the test.
		const SyncEntry& other = b.entries.at(href);
		EXPECT_EQ(entry.href, other.href);
		EXPECT_EQ(entry.etag, other.etag);
		EXPECT_EQ(entry.card, other.card);
		EXPECT_EQ(entry.local, other.local);
		EXPECT_EQ(entry.file, other.file);
		EXPECT_EQ(entry.inode, other.inode);
		EXPECT_EQ(entry.changeTime, other.changeTime);
	}
}

TEST(SyncStateTest, ReadsBackWhatItWrote)
{
	ScratchFolder folder;
	SyncState written = Sample();
	ASSERT_EQ(written.Save(folder / "sync.state"), B_OK);
	SyncState read;
	std::string problem;
	ASSERT_TRUE(read.Load(folder / "sync.state", &problem)) << problem;
	ExpectSame(written, read);
}

TEST(SyncStateTest, AMissingFileIsAnEmptyState)
{
	ScratchFolder folder;
	// Starts from a full state, so the test also shows that Load clears what was there.
	SyncState state = Sample();
	std::string problem;
	EXPECT_TRUE(state.Load(folder / "none", &problem));
	EXPECT_TRUE(state.entries.empty());
	EXPECT_TRUE(state.book.empty());
}

TEST(SyncStateTest, DamagedStateReadsAsNone)
{
	std::string bytes = Sample().Encode();
	// Both entries hold the same card of 38 bytes, so this is "card 38" whichever entry comes
	// first.
	std::string cardItem = "card " + std::to_string(Sample().entries.begin()->second.card.size());
	struct Case {
		const char* what;
		std::string bytes;
	} cases[] = {
		{ "empty", "" },
		{ "another file", "hello\n" },
		{ "cut short", bytes.substr(0, bytes.size() / 2) },
		{ "no end", bytes.substr(0, bytes.rfind("end ")) },
		{ "bytes after the end", bytes + "x" },
		{ "length too long",
		    [&] {
		        std::string damaged = bytes;
		        damaged.replace(damaged.find(cardItem), cardItem.size(), "card 99999");
		        return damaged;
		    }() },
		{ "unknown item",
		    [&] {
		        std::string damaged = bytes;
		        damaged.replace(damaged.find("etag "), 5, "xtag ");
		        return damaged;
		    }() },
	};
	for (const Case& row : cases) {
		SyncState state;
		std::string problem;
		EXPECT_FALSE(state.Decode(row.bytes, &problem)) << row.what;
		EXPECT_FALSE(problem.empty()) << row.what;
		// Input such as "no end" breaks off after whole entries, and even those must not show in
		// the state.
		EXPECT_TRUE(state.entries.empty()) << row.what;
		EXPECT_TRUE(state.token.empty()) << row.what;
	}
}

} // namespace
