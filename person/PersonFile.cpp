/*
 * Moves a person's field texts and two icons between memory and a file's attributes. Reading
 * treats a missing attribute as empty text. Save writes straight to the object's node, one
 * attribute after another, while the static SaveAtomically gathers everything in one
 * AttributeTransaction and commits it by path. Both cut a text at its first NUL, store it with one
 * NUL at the end, and accept only B_CMAP8 bitmaps of the exact icon size.
 */
#include "person/PersonFile.h"

#include <cstring>
#include <vector>

#include <interface/Bitmap.h>
#include <storage/AttributeTransaction.h>
#include <storage/File.h>
#include <storage/Node.h>
#include <storage/NodeInfo.h>
#include <storage/StorageIO.h>

#include "base/PersonText.h"

namespace {

constexpr size_t kMaxFileNameBytes = 255;

// The stored form of an icon: its pixels, rows without padding.
bool
IconBytes(const BBitmap* icon, icon_size which, std::string* bytes)
{
	int32 side = int32(which);
	// Bounds are inclusive: a bitmap 32 pixels wide has an integer width of 31, hence the + 1.
	if (icon == nullptr || icon->InitCheck() != B_OK || icon->ColorSpace() != B_CMAP8
	    || icon->Bounds().IntegerWidth() + 1 != side || icon->Bounds().IntegerHeight() + 1 != side)
		return false;
	bytes->clear();
	const char* bits = static_cast<const char*>(icon->Bits());
	// BytesPerRow may exceed the side, so rows are copied one by one; a 16 pixel icon gives 16 x
	// 16 = 256 bytes.
	for (int32 row = 0; row < side; row++)
		bytes->append(bits + ptrdiff_t(row) * icon->BytesPerRow(), size_t(side));
	return true;
}

// Whether the path still leads to the open file.
bool
StillNamesFile(const BFile& file)
{
	// Device and inode together identify a file, so another file put at the same path is noticed
	// although the name matches.
	struct stat own;
	struct stat named;
	return file.GetStat(&own) == B_OK && StorageIO::Stat(file.PathName().c_str(), &named) == 0
	    && own.st_dev == named.st_dev && own.st_ino == named.st_ino;
}

// The bitmap's pixels as stored: B_CMAP8, which x which, rows unpadded.
bool
IconPixels(const BBitmap* icon, icon_size which, std::vector<uint8>* pixels)
{
	int32 side = int32(which);
	BRect bounds = icon->Bounds();
	if (icon->InitCheck() != B_OK || icon->ColorSpace() != B_CMAP8
	    || bounds.IntegerWidth() + 1 != side || bounds.IntegerHeight() + 1 != side)
		return false;
	pixels->resize(size_t(side) * size_t(side));
	const uint8* bits = static_cast<const uint8*>(icon->Bits());
	for (int32 row = 0; row < side; row++)
		std::memcpy(pixels->data() + size_t(row * side), bits + size_t(row * icon->BytesPerRow()),
		    size_t(side));
	return true;
}

} // namespace

status_t
PersonFile::ReadField(int32 index, std::string* text) const
{
	text->clear();
	const char* name = PersonAttributeName(index);
	if (name == nullptr)
		return B_BAD_INDEX;
	if (fNode == nullptr)
		return B_OK;
	attr_info info;
	status_t status = fNode->GetAttrInfo(name, &info);
	// A missing attribute and one of size 0 both end as B_OK with the text cleared above; other
	// errors are passed on.
	if (status != B_OK || info.size == 0)
		return status == B_ENTRY_NOT_FOUND ? B_OK : status;
	std::string value(size_t(info.size), '\0');
	ssize_t read = fNode->ReadAttr(name, B_STRING_TYPE, 0, value.data(), value.size());
	if (read < 0)
		return status_t(read);
	// The text ends at the first NUL or, without one, after the bytes read: "Anna" stored with its
	// NUL is 5 bytes and gives 4.
	value.resize(strnlen(value.data(), size_t(read)));
	*text = value;
	return B_OK;
}

PersonFieldTexts
PersonFile::ReadFields() const
{
	PersonFieldTexts texts;
	for (int32 index = 0; index < kPersonFieldCount; index++)
		ReadField(index, &texts[index]);
	return texts;
}

status_t
PersonFile::WriteField(int32 index, const std::string& text)
{
	const char* name = PersonAttributeName(index);
	if (name == nullptr)
		return B_BAD_INDEX;
	if (fNode == nullptr)
		return B_NO_INIT;
	// Everything after an embedded NUL would read back as lost anyway.
	size_t length = strnlen(text.c_str(), text.size());
	// The NUL is part of the value, so an empty text still stores 1 byte. A short write becomes
	// B_IO_ERROR below.
	ssize_t written = fNode->WriteAttr(name, B_STRING_TYPE, 0, text.c_str(), length + 1);
	if (written < 0)
		return status_t(written);
	return size_t(written) == length + 1 ? B_OK : B_IO_ERROR;
}

status_t
PersonFile::Save(const PersonFieldTexts& texts, const BBitmap* largeIcon, const BBitmap* miniIcon)
{
	// Fields reach the node one at a time: if index 3 fails, 0 to 2 keep their new values and the
	// icons are not written.
	for (int32 index = 0; index < kPersonFieldCount; index++) {
		status_t status = WriteField(index, texts[index]);
		if (status != B_OK)
			return status;
	}
	return WriteIcons(largeIcon, miniIcon);
}

status_t
PersonFile::SaveAtomically(
    BFile* file, const PersonFieldTexts& texts, const BBitmap* largeIcon, const BBitmap* miniIcon)
{
	if (file == nullptr || file->InitCheck() != B_OK)
		return file == nullptr ? B_BAD_VALUE : file->InitCheck();
	AttributeTransaction transaction;
	for (int32 index = 0; index < kPersonFieldCount; index++) {
		const std::string& text = texts[index];
		std::string stored = text.substr(0, strnlen(text.c_str(), text.size()));
		stored += '\0';
		transaction.Set(PersonAttributeName(index), B_STRING_TYPE, stored);
	}
	// A missing bitmap would remove the icon; a failed rendering must not.
	std::string large;
	std::string mini;
	if (!IconBytes(largeIcon, B_LARGE_ICON, &large) || !IconBytes(miniIcon, B_MINI_ICON, &mini))
		return B_BAD_VALUE;
	transaction.Set(BNodeInfo::IconAttribute(B_LARGE_ICON), B_LARGE_ICON_TYPE, large);
	transaction.Set(BNodeInfo::IconAttribute(B_MINI_ICON), B_MINI_ICON_TYPE, mini);
	// Commit takes a path, not the open file, so the path must first be shown to lead to that
	// file.
	if (!StillNamesFile(*file))
		return B_ENTRY_NOT_FOUND;
	// A copy, because SetTo below reopens the object this path comes from.
	std::string path = file->PathName();
	status_t status = transaction.Commit(path);
	if (status != B_OK)
		return status;
	// The save is done whatever the reopening gives.
	if (file->SetTo(path.c_str(), B_READ_WRITE) != B_OK)
		file->SetTo(path.c_str(), B_READ_ONLY);
	return B_OK;
}

status_t
PersonFile::WriteIcons(const BBitmap* largeIcon, const BBitmap* miniIcon)
{
	if (fNode == nullptr)
		return B_NO_INIT;
	// A missing bitmap would remove the icon; a failed rendering must not.
	if (largeIcon == nullptr || miniIcon == nullptr)
		return B_BAD_VALUE;
	std::vector<uint8> large;
	std::vector<uint8> mini;
	// Both bitmaps are converted before either is stored, so one unsuitable bitmap leaves both
	// icons as they were.
	if (!IconPixels(largeIcon, B_LARGE_ICON, &large) || !IconPixels(miniIcon, B_MINI_ICON, &mini))
		return B_BAD_VALUE;
	BNodeInfo info(fNode);
	status_t status = info.SetIcon(large.data(), large.size(), B_LARGE_ICON);
	if (status == B_OK)
		status = info.SetIcon(mini.data(), mini.size(), B_MINI_ICON);
	return status;
}

status_t
PersonFile::SetFileType()
{
	if (fNode == nullptr)
		return B_NO_INIT;
	BNodeInfo info(fNode);
	return info.SetType(kPersonFileType);
}

std::string
PersonFile::DefaultFileName(const std::string& name)
{
	return PersonFileName(name, kMaxFileNameBytes);
}
