/*
 * Turns records of attributes, grouped by token, into one checksummed byte string and back, and
 * moves that string to and from disk. Load reads the file and hands it to Unflatten, which checks
 * magic, version and CRC before Reader walks the records; Store runs Flatten and replaces the file
 * in one step. Both directions share fRecords, which a failed parse leaves empty. To change a
 * sidecar, call LoadForUpdate, edit the records, then Store, because Store writes only what memory
 * holds.
 */
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include <storage/AttributeSidecar.h>
#include <storage/StorageIO.h>
#include <storage/TemporaryFile.h>
#include <support/PathParts.h>

namespace {

constexpr char kMagic[8] = { 'Z', 'E', 'M', 'A', 'T', 'T', 'R', 'S' };
constexpr const char* kSuffix = ".zem-attrs";
// ReadEntry enforces this and kMaxValue; one entry beyond either makes the whole file bad data.
constexpr size_t kMaxEntryName = 255;
// The system's limit for one attribute value holds here too.
constexpr size_t kMaxValue = 65536;
constexpr size_t kNameMax = 255;
// With the dot, "~", 16 hex digits and the suffix this gives 1 + 200 + 1 + 16 + 10 = 228 bytes,
// within kNameMax.
constexpr size_t kShortenedName = 200;
constexpr int kAsideAttempts = 100;

uint32
Crc32(const void* data, size_t size)
{
	// Built once, on the first call; the language makes that initialisation safe across threads.
	static const std::array<uint32, 256> table = [] {
		std::array<uint32, 256> entries {};
		for (uint32 n = 0; n < 256; n++) {
			uint32 c = n;
			for (int k = 0; k < 8; k++)
				c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
			entries[n] = c;
		}
		return entries;
	}();
	uint32 crc = 0xffffffffu;
	const uint8* bytes = static_cast<const uint8*>(data);
	for (size_t i = 0; i < size; i++)
		crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);
	return crc ^ 0xffffffffu;
}

// The result is part of the sidecar path for long names, so a different hash would make PathFor
// miss sidecars already on disk.
uint64
Fnv1a(const std::string& text)
{
	uint64 hash = 0xcbf29ce484222325ull;
	for (char byte : text) {
		// Without the cast a signed char above 0x7f would sign-extend and flip the upper bits too.
		hash ^= uint8(byte);
		hash *= 0x100000001b3ull;
	}
	return hash;
}

// Appends the most significant byte first: 0x1234 in 2 bytes becomes 0x12, then 0x34. Bits above
// the given width are dropped, so the value must fit.
void
PutNumber(std::string* out, uint64 value, int bytes)
{
	for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
		*out += char(uint8(value >> shift));
}

// Reads the bytes front to back; every read checks what is left first.
class Reader {
public:
	Reader(const uint8* data, size_t size)
	    : fData(data)
	    , fSize(size)
	{ }

	bool Number(int bytes, uint64* value)
	{
		if (fSize - fAt < size_t(bytes))
			return false;
		*value = 0;
		for (int i = 0; i < bytes; i++)
			*value = (*value << 8) | fData[fAt++];
		return true;
	}

	bool Bytes(uint64 count, std::string* out)
	{
		// Compared by subtraction because fAt + count could wrap for a huge count, while fAt never
		// passes fSize.
		if (fSize - fAt < count)
			return false;
		out->assign(reinterpret_cast<const char*>(fData + fAt), size_t(count));
		fAt += size_t(count);
		return true;
	}

	bool AtEnd() const { return fAt == fSize; }

private:
	const uint8* fData;
	size_t fSize;
	size_t fAt = 0;
};

// An empty name is refused, an empty value is not. On failure the map may keep entries already
// read, which Unflatten clears.
bool
ReadEntry(Reader* reader, SidecarEntries* entries)
{
	uint64 nameLength = 0;
	uint64 type = 0;
	uint64 valueLength = 0;
	std::string name;
	SidecarValue value;
	if (!reader->Number(2, &nameLength) || nameLength == 0 || nameLength > kMaxEntryName
	    || !reader->Bytes(nameLength, &name) || !reader->Number(4, &type)
	    || !reader->Number(4, &valueLength) || valueLength > kMaxValue
	    || !reader->Bytes(valueLength, &value.bytes))
		return false;
	value.type = type_code(type);
	// emplace does not overwrite, so a name that occurs twice in a record yields false and fails
	// the parse.
	return entries->emplace(name, std::move(value)).second;
}

bool
ReadRecord(Reader* reader, std::map<std::string, SidecarEntries>* records)
{
	uint64 tokenLength = 0;
	uint64 count = 0;
	std::string token;
	// A length of zero is valid and gives the empty token; a token seen before fails the parse.
	if (!reader->Number(1, &tokenLength) || !reader->Bytes(tokenLength, &token)
	    || !reader->Number(4, &count) || records->count(token) != 0)
		return false;
	SidecarEntries& entries = (*records)[token];
	// The count reserves no memory, so a false one just fails once the bytes run out.
	for (uint64 i = 0; i < count; i++) {
		if (!ReadEntry(reader, &entries))
			return false;
	}
	return true;
}

} // namespace

std::string
AttributeSidecar::PathFor(const std::string& filePath)
{
	std::string name = PathParts::Leaf(filePath);
	std::string sidecar = "." + name + kSuffix;
	// Dot and suffix add 11 bytes: a name of 244 bytes still fits whole, one of 245 is shortened.
	if (sidecar.size() > kNameMax) {
		char hash[17];
		std::snprintf(hash, sizeof(hash), "%016llx", (unsigned long long)Fnv1a(name));
		sidecar = "." + name.substr(0, kShortenedName) + "~" + hash + kSuffix;
	}
	return PathParts::Join(PathParts::Folder(filePath), sidecar);
}

bool
AttributeSidecar::IsSidecarName(const std::string& entryName)
{
	size_t suffix = std::strlen(kSuffix);
	// At least one character must stand between the dot and the suffix, so the shortest match has
	// 12 bytes.
	return entryName.size() > suffix + 1 && entryName[0] == '.'
	    && entryName.compare(entryName.size() - suffix, suffix, kSuffix) == 0;
}

status_t
AttributeSidecar::Unflatten(const void* data, size_t size)
{
	fRecords.clear();
	const uint8* bytes = static_cast<const uint8*>(data);
	// The minimum, 8 + 1 + 4 + 4 = 17 bytes, is an empty store; it also keeps the size
	// subtractions below from wrapping.
	if (bytes == nullptr || size < sizeof(kMagic) + 1 + 4 + 4
	    || std::memcmp(bytes, kMagic, sizeof(kMagic)) != 0)
		return B_BAD_DATA;
	// Checked before the CRC, so another version is reported as such and not as damage.
	if (bytes[sizeof(kMagic)] != kVersion)
		return B_UNSUPPORTED_VERSION;
	Reader trailer(bytes + size - 4, 4);
	uint64 crc = 0;
	trailer.Number(4, &crc);
	if (Crc32(bytes, size - 4) != uint32(crc))
		return B_BAD_DATA;
	Reader reader(bytes + sizeof(kMagic) + 1, size - sizeof(kMagic) - 1 - 4);
	uint64 count = 0;
	bool sound = reader.Number(4, &count);
	for (uint64 i = 0; sound && i < count; i++)
		sound = ReadRecord(&reader, &fRecords);
	// Bytes left after the last record are damage too, even when the CRC matches.
	if (sound && reader.AtEnd())
		return B_OK;
	fRecords.clear();
	return B_BAD_DATA;
}

std::string
AttributeSidecar::Flatten() const
{
	std::string out(kMagic, sizeof(kMagic));
	out += char(kVersion);
	PutNumber(&out, fRecords.size(), 4);
	for (const auto& [token, entries] : fRecords) {
		PutNumber(&out, token.size(), 1);
		out += token;
		PutNumber(&out, entries.size(), 4);
		for (const auto& [name, value] : entries) {
			PutNumber(&out, name.size(), 2);
			out += name;
			PutNumber(&out, value.type, 4);
			PutNumber(&out, value.bytes.size(), 4);
			out += value.bytes;
		}
	}
	PutNumber(&out, Crc32(out.data(), out.size()), 4);
	return out;
}

status_t
AttributeSidecar::Load(const std::string& path)
{
	fRecords.clear();
	// O_NOFOLLOW refuses a symbolic link in the sidecar's place, and O_NONBLOCK keeps the open
	// from waiting on a FIFO, which the S_ISREG test then rejects.
	int fd = StorageIO::Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
	if (fd < 0)
		return errno == ENOENT ? B_ENTRY_NOT_FOUND : BStatusFromErrno(errno);
	struct stat st;
	status_t status = B_OK;
	if (StorageIO::Fstat(fd, &st) != 0)
		status = BStatusFromErrno(errno);
	else if (!S_ISREG(st.st_mode) || size_t(st.st_size) > kMaxFileSize)
		status = B_BAD_DATA;
	std::string bytes;
	if (status == B_OK) {
		// The size is taken once; if the file shrinks meanwhile, a read returns 0 and the load
		// ends as bad data.
		bytes.resize(size_t(st.st_size));
		size_t done = 0;
		while (status == B_OK && done < bytes.size()) {
			ssize_t got
			    = StorageIO::Pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
			if (got < 0 && errno == EINTR)
				continue;
			if (got < 0)
				status = BStatusFromErrno(errno);
			else if (got == 0)
				status = B_BAD_DATA;
			else
				done += size_t(got);
		}
	}
	StorageIO::Close(fd);
	return status == B_OK ? Unflatten(bytes.data(), bytes.size()) : status;
}

status_t
AttributeSidecar::LoadForUpdate(const std::string& path)
{
	status_t status = Load(path);
	if (status == B_ENTRY_NOT_FOUND)
		return B_OK;
	if (status != B_BAD_DATA && status != B_UNSUPPORTED_VERSION)
		return status;
	fRecords.clear();
	// A failed move is returned, so the caller does not go on to write over the file.
	return MoveAside(path);
}

status_t
AttributeSidecar::Store(const std::string& path, mode_t mode) const
{
	if (fRecords.empty()) {
		if (StorageIO::Unlink(path.c_str()) == 0 || errno == ENOENT)
			return B_OK;
		return BStatusFromErrno(errno);
	}
	std::string bytes = Flatten();
	// The mask drops execute and special bits along with the file type: a file of mode 0755 gets a
	// sidecar of 0644.
	return TemporaryFile::WriteAtomically(path, bytes.data(), bytes.size(), mode & 0666);
}

status_t
AttributeSidecar::MoveAside(const std::string& path)
{
	std::string leaf = PathParts::Leaf(path);
	std::string suffix = "-damaged-" + std::to_string(std::time(nullptr));
	for (int attempt = 0; attempt < kAsideAttempts; attempt++) {
		// The first try has no counter, later ones add "-1" to "-99", for files moved aside within
		// the same second.
		std::string tail = attempt == 0 ? suffix : suffix + "-" + std::to_string(attempt);
		// Within the limit for a name, however long the sidecar's is.
		std::string aside = leaf.substr(0, kNameMax - tail.size()) + tail;
		aside = PathParts::Join(PathParts::Folder(path), aside);
		// Fails with EEXIST instead of replacing, so an earlier damaged copy survives and the next
		// name is tried.
		if (StorageIO::RenameNoReplace(path.c_str(), aside.c_str()) == 0)
			return B_OK;
		if (errno != EEXIST)
			return BStatusFromErrno(errno);
	}
	return B_FILE_EXISTS;
}

bool
AttributeSidecar::HasRecord(const std::string& token) const
{
	return fRecords.count(token) != 0;
}

const SidecarEntries*
AttributeSidecar::Record(const std::string& token) const
{
	auto found = fRecords.find(token);
	return found == fRecords.end() ? nullptr : &found->second;
}

// Creates an empty record when the token is new. Such a record already counts for HasRecord and
// IsEmpty, so a caller that leaves it empty should remove it.
SidecarEntries&
AttributeSidecar::EditRecord(const std::string& token)
{
	return fRecords[token];
}

void
AttributeSidecar::RemoveRecord(const std::string& token)
{
	fRecords.erase(token);
}
