#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

#include <storage/IndexStore.h>
#include <storage/TemporaryFile.h>

namespace {

constexpr char kMagic[8] = { 'Z', 'E', 'M', 'I', 'N', 'D', 'E', 'X' };
// The smallest file entry: empty path, four 64-bit numbers, the mask.
constexpr size_t kMinFileSize = 4 + 4 * 8 + 8;
// The smallest folder entry: empty path, the inode.
constexpr size_t kMinFolderSize = 4 + 8;
// A cache larger than this is not ours to trust or to read into memory.
constexpr off_t kMaxFileSize = off_t(1) << 30;
// The device, node and two times of a file entry.
constexpr size_t kFileNumbersSize = size_t(4) * 8;
// Fewer file entries than this are decoded on the caller's thread alone.
constexpr uint64 kFilesPerPart = 2500;
constexpr unsigned kMaxParts = 4;

// The common CRC-32 (as in zip and PNG); zlib's is many times faster than
// a byte at a time, which a large cache read at every start notices.
uint32
Crc32(const uint8* data, size_t size)
{
	uLong crc = crc32(0L, Z_NULL, 0);
	while (size > 0) {
		uInt chunk = uInt(std::min<size_t>(size, 1u << 30));
		crc = crc32(crc, data, chunk);
		data += chunk;
		size -= chunk;
	}
	return uint32(crc);
}

class ByteWriter {
public:
	explicit ByteWriter(std::string* out)
	    : fOut(out)
	{ }

	void Put(uint64 value, int bytes)
	{
		for (int i = 0; i < bytes; i++)
			fOut->push_back(char((value >> (8 * i)) & 0xFF));
	}
	void PutString(const std::string& text)
	{
		Put(text.size(), 4);
		fOut->append(text);
	}

private:
	std::string* fOut;
};

// Reads little-endian numbers and strings; once a read runs past the end,
// every later read fails too, so callers check once per record.
class ByteReader {
public:
	ByteReader(const uint8* data, size_t size)
	    : fData(data)
	    , fSize(size)
	{ }

	bool Get(uint64* value, int bytes)
	{
		if (!fGood || Remaining() < size_t(bytes))
			return Fail();
		uint64 result = 0;
		for (int i = 0; i < bytes; i++)
			result |= uint64(fData[fOffset + i]) << (8 * i);
		fOffset += bytes;
		*value = result;
		return true;
	}
	bool GetString(std::string* text)
	{
		uint64 length = 0;
		if (!Get(&length, 4) || Remaining() < length)
			return Fail();
		text->assign(reinterpret_cast<const char*>(fData + fOffset), length);
		fOffset += length;
		return true;
	}
	// Steps over a string without reading it.
	bool SkipString()
	{
		uint64 length = 0;
		if (!Get(&length, 4) || Remaining() < length)
			return Fail();
		fOffset += length;
		return true;
	}
	bool Skip(size_t bytes)
	{
		if (!fGood || Remaining() < bytes)
			return Fail();
		fOffset += bytes;
		return true;
	}
	size_t Offset() const { return fOffset; }
	const uint8* Data() const { return fData; }
	size_t Remaining() const { return fSize - fOffset; }
	bool Good() const { return fGood; }

private:
	bool Fail()
	{
		fGood = false;
		return false;
	}

	const uint8* fData;
	size_t fSize;
	size_t fOffset = 0;
	bool fGood = true;
};

void
EncodeFile(ByteWriter& writer, const IndexedFile& file)
{
	const IndexRecord& record = file.second;
	writer.PutString(file.first);
	writer.Put(record.device, 8);
	writer.Put(record.node, 8);
	writer.Put(uint64(record.modified), 8);
	writer.Put(uint64(record.changed), 8);
	uint64 mask = 0;
	for (size_t i = 0; i < record.values.size(); i++) {
		if (record.values[i].has_value())
			mask |= uint64(1) << i;
	}
	writer.Put(mask, 8);
	for (const std::optional<std::string>& value : record.values) {
		if (value.has_value())
			writer.PutString(*value);
	}
}

// The presence mask of a file entry: a bit beyond the attribute list means
// the image was not written by us.
bool
MaskFits(uint64 mask, size_t attributeCount)
{
	return attributeCount >= 64 || (mask >> attributeCount) == 0;
}

// Steps over one file entry, checking what DecodeFile checks.
bool
SkipFile(ByteReader& reader, size_t attributeCount)
{
	uint64 mask = 0;
	if (!reader.SkipString() || !reader.Skip(kFileNumbersSize) || !reader.Get(&mask, 8)
	    || !MaskFits(mask, attributeCount))
		return false;
	for (int i = std::popcount(mask); i > 0; i--) {
		if (!reader.SkipString())
			return false;
	}
	return true;
}

bool
DecodeFile(ByteReader& reader, size_t attributeCount, IndexedFile* file)
{
	IndexRecord& record = file->second;
	uint64 device = 0, node = 0, modified = 0, changed = 0, mask = 0;
	if (!reader.GetString(&file->first) || !reader.Get(&device, 8) || !reader.Get(&node, 8)
	    || !reader.Get(&modified, 8) || !reader.Get(&changed, 8) || !reader.Get(&mask, 8))
		return false;
	if (!MaskFits(mask, attributeCount))
		return false;
	record.device = dev_t(device);
	record.node = ino_t(node);
	record.modified = int64(modified);
	record.changed = int64(changed);
	record.values.assign(attributeCount, std::nullopt);
	for (size_t i = 0; i < attributeCount; i++) {
		if ((mask & (uint64(1) << i)) != 0 && !reader.GetString(&record.values[i].emplace()))
			return false;
	}
	return true;
}

// Ten thousand contacts take milliseconds to decode, mostly in making
// their strings; a first list or a query waits for them. Once one pass has
// found where each entry starts (and checked every length), parts of them
// are decoded on threads of their own.
bool
DecodeFiles(ByteReader& reader, size_t attributeCount, uint64 count, DecodeThreads threads,
    std::vector<IndexedFile>* files)
{
	std::vector<size_t> starts;
	starts.reserve(size_t(count) + 1);
	for (uint64 i = 0; i < count; i++) {
		starts.push_back(reader.Offset());
		if (!SkipFile(reader, attributeCount))
			return false;
	}
	starts.push_back(reader.Offset());
	files->resize(size_t(count));
	size_t parts = threads == DecodeThreads::kOne || count < kFilesPerPart
	    ? 1
	    : std::min<size_t>(size_t(count) / kFilesPerPart,
	        std::clamp<unsigned>(std::thread::hardware_concurrency(), 1u, kMaxParts));
	size_t share = (size_t(count) + parts - 1) / parts;
	std::atomic<bool> failed = false;
	auto decode = [&](size_t part) {
		size_t first = part * share;
		size_t last = std::min(size_t(count), first + share);
		if (first >= last)
			return;
		ByteReader entries(reader.Data() + starts[first], starts[last] - starts[first]);
		for (size_t i = first; i < last; i++) {
			if (!DecodeFile(entries, attributeCount, &(*files)[i])) {
				failed = true;
				return;
			}
		}
	};
	std::vector<std::thread> helpers;
	for (size_t part = 1; part < parts; part++)
		helpers.emplace_back(decode, part);
	decode(0);
	for (std::thread& helper : helpers)
		helper.join();
	return !failed;
}

status_t
DecodePayload(ByteReader& reader, uint64 version, DecodeThreads threads, IndexSnapshot* snapshot)
{
	uint64 device = 0, node = 0, takenAt = 0, othersSince = 0, count = 0;
	if (!reader.GetString(&snapshot->root) || !reader.Get(&device, 8) || !reader.Get(&node, 8)
	    || !reader.Get(&takenAt, 8))
		return B_BAD_DATA;
	othersSince = takenAt;
	if (version != IndexStore::kOldVersion && !reader.Get(&othersSince, 8))
		return B_BAD_DATA;
	if (!reader.Get(&count, 4))
		return B_BAD_DATA;
	if (count > IndexStore::kMaxAttributes || count * 4 > reader.Remaining())
		return B_BAD_DATA;
	snapshot->rootDevice = device;
	snapshot->rootNode = node;
	snapshot->takenAt = int64(takenAt);
	snapshot->othersSince = int64(othersSince);
	snapshot->attributes.resize(count);
	for (std::string& attribute : snapshot->attributes) {
		if (!reader.GetString(&attribute))
			return B_BAD_DATA;
	}
	if (!reader.Get(&count, 8) || count > reader.Remaining() / kMinFileSize)
		return B_BAD_DATA;
	if (!DecodeFiles(reader, snapshot->attributes.size(), count, threads, &snapshot->files))
		return B_BAD_DATA;
	if (!reader.Get(&count, 8) || count > reader.Remaining() / kMinFolderSize)
		return B_BAD_DATA;
	snapshot->folders.resize(count);
	for (IndexFolder& folder : snapshot->folders) {
		if (!reader.GetString(&folder.path) || !reader.Get(&folder.node, 8))
			return B_BAD_DATA;
	}
	return reader.Remaining() == 0 ? B_OK : B_BAD_DATA;
}

status_t
MakeFolders(const std::string& path)
{
	for (size_t slash = path.find('/', 1); slash != std::string::npos;
	     slash = path.find('/', slash + 1)) {
		std::string folder = path.substr(0, slash);
		if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
			return BStatusFromErrno(errno);
	}
	return B_OK;
}

// Closes the descriptor when the scope ends, whichever way it ends.
class FileCloser {
public:
	explicit FileCloser(int fd)
	    : fFd(fd)
	{ }
	~FileCloser()
	{
		if (fFd >= 0)
			close(fFd);
	}
	FileCloser(const FileCloser&) = delete;
	FileCloser& operator=(const FileCloser&) = delete;

private:
	int fFd;
};

status_t
ReadAll(int fd, std::string* bytes)
{
	struct stat info;
	if (fstat(fd, &info) != 0)
		return BStatusFromErrno(errno);
	if (!S_ISREG(info.st_mode) || info.st_size > kMaxFileSize)
		return B_BAD_DATA;
	bytes->resize(size_t(info.st_size));
	size_t done = 0;
	while (done < bytes->size()) {
		ssize_t got = read(fd, bytes->data() + done, bytes->size() - done);
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			return BStatusFromErrno(errno);
		if (got == 0)
			break;
		done += size_t(got);
	}
	bytes->resize(done);
	return B_OK;
}

} // namespace

status_t
IndexStore::Encode(const IndexSnapshot& snapshot, std::string* bytes)
{
	if (snapshot.attributes.size() > kMaxAttributes)
		return B_BAD_VALUE;
	std::string payload;
	ByteWriter writer(&payload);
	writer.PutString(snapshot.root);
	writer.Put(snapshot.rootDevice, 8);
	writer.Put(snapshot.rootNode, 8);
	writer.Put(uint64(snapshot.takenAt), 8);
	writer.Put(uint64(snapshot.othersSince), 8);
	writer.Put(snapshot.attributes.size(), 4);
	for (const std::string& attribute : snapshot.attributes)
		writer.PutString(attribute);
	writer.Put(snapshot.files.size(), 8);
	for (const IndexedFile& file : snapshot.files) {
		if (file.second.values.size() != snapshot.attributes.size())
			return B_BAD_VALUE;
		EncodeFile(writer, file);
	}
	writer.Put(snapshot.folders.size(), 8);
	for (const IndexFolder& folder : snapshot.folders) {
		writer.PutString(folder.path);
		writer.Put(folder.node, 8);
	}

	bytes->assign(kMagic, sizeof(kMagic));
	ByteWriter header(bytes);
	header.Put(kVersion, 4);
	header.Put(Crc32(reinterpret_cast<const uint8*>(payload.data()), payload.size()), 4);
	header.Put(payload.size(), 8);
	header.Put(0, 8);
	bytes->append(payload);
	return B_OK;
}

status_t
IndexStore::Decode(const void* data, size_t size, IndexSnapshot* snapshot, DecodeThreads threads)
{
	const uint8* bytes = static_cast<const uint8*>(data);
	if (size < kHeaderSize || memcmp(bytes, kMagic, sizeof(kMagic)) != 0)
		return B_BAD_DATA;
	ByteReader header(bytes + sizeof(kMagic), kHeaderSize - sizeof(kMagic));
	uint64 version = 0, checksum = 0, payloadSize = 0, reserved = 0;
	header.Get(&version, 4);
	header.Get(&checksum, 4);
	header.Get(&payloadSize, 8);
	header.Get(&reserved, 8);
	if (version != kVersion && version != kOldVersion)
		return B_UNSUPPORTED_VERSION;
	if (payloadSize != size - kHeaderSize || reserved != 0)
		return B_BAD_DATA;
	const uint8* payload = bytes + kHeaderSize;
	if (Crc32(payload, payloadSize) != checksum)
		return B_BAD_DATA;

	IndexSnapshot result;
	ByteReader reader(payload, payloadSize);
	status_t status = DecodePayload(reader, version, threads, &result);
	if (status == B_OK)
		*snapshot = std::move(result);
	return status;
}

uint32
IndexStore::Checksum(const void* data, size_t size)
{
	return Crc32(static_cast<const uint8*>(data), size);
}

status_t
IndexStore::Load(const std::string& path, IndexSnapshot* snapshot, DecodeThreads threads)
{
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
	if (fd < 0)
		return BStatusFromErrno(errno);
	FileCloser closer(fd);
	std::string bytes;
	status_t status = ReadAll(fd, &bytes);
	if (status != B_OK)
		return status;
	return Decode(bytes.data(), bytes.size(), snapshot, threads);
}

status_t
IndexStore::Save(const std::string& path, const IndexSnapshot& snapshot)
{
	std::string bytes;
	status_t status = Encode(snapshot, &bytes);
	if (status == B_OK)
		status = MakeFolders(path);
	if (status != B_OK)
		return status;

	status = TemporaryFile::WriteAtomically(path, bytes.data(), bytes.size(), 0600);
	// The folder can vanish between making it and writing into it (a
	// cleaner at work); make it once more before giving up.
	if (status == B_ENTRY_NOT_FOUND && MakeFolders(path) == B_OK)
		status = TemporaryFile::WriteAtomically(path, bytes.data(), bytes.size(), 0600);
	return status;
}
