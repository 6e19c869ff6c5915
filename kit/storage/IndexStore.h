// The attribute index's cache file: a snapshot of the index written at a
// known moment so that the next start can answer before its walk is done.
// This type only encodes, decodes, reads and writes snapshots; deciding
// whether a decoded snapshot still matches the disk is the index's job.
#pragma once

#include <string>
#include <vector>

#include <storage/IndexRecord.h>
#include <support/SupportDefs.h>

struct IndexSnapshot {
	std::string root;
	uint64 rootDevice = 0;
	uint64 rootNode = 0;
	// Wall-clock nanoseconds when the snapshot was taken; files changed
	// near or after it are read again whatever their change time says.
	int64 takenAt = 0;
	// Since when the files the snapshot does not list (those without an
	// attribute) are known to be without one; at most takenAt. Earlier when
	// the files in unchanged folders were not looked at since.
	int64 othersSince = 0;
	std::vector<std::string> attributes;
	std::vector<IndexedFile> files;
	// Every folder the index had entered, so that the next start can tell a
	// folder it knew from one moved in meanwhile.
	std::vector<IndexFolder> folders;

	bool operator==(const IndexSnapshot&) const = default;
};

// Whether a large snapshot is decoded on several threads at once: faster
// for a reader that waits for it, in a process whose threads allocate from
// heaps of their own; one heap shared by the threads makes it slower.
enum class DecodeThreads { kOne, kSeveral };

class IndexStore {
public:
	static constexpr uint32 kVersion = 3;
	// The version before, still read: its snapshots were wholly current at
	// their time.
	static constexpr uint32 kOldVersion = 2;
	static constexpr size_t kHeaderSize = 32;
	// More attributes than this do not fit the per-file presence mask.
	static constexpr size_t kMaxAttributes = 64;

	// The snapshot as bytes: header (magic, version, checksum, size), then
	// the payload. Fails with B_BAD_VALUE for more than kMaxAttributes.
	static status_t Encode(const IndexSnapshot& snapshot, std::string* bytes);

	// Any bytes in; B_BAD_DATA for a damaged or truncated image,
	// B_UNSUPPORTED_VERSION for another version. Never reads past size and
	// never reserves more than the remaining bytes can describe.
	static status_t Decode(const void* data, size_t size, IndexSnapshot* snapshot,
	    DecodeThreads threads = DecodeThreads::kOne);

	// The CRC-32 the header carries for the payload.
	static uint32 Checksum(const void* data, size_t size);

	// Reads only a regular file, and never waits on one (a FIFO put in the
	// cache's place would otherwise block the reader until a writer came).
	static status_t Load(const std::string& path, IndexSnapshot* snapshot,
	    DecodeThreads threads = DecodeThreads::kOne);
	// Writes a temporary file next to path, syncs it and renames it over
	// path, so a reader sees the old or the new snapshot, never a mix.
	// Missing folders are created, readable only by the user.
	static status_t Save(const std::string& path, const IndexSnapshot& snapshot);
};
