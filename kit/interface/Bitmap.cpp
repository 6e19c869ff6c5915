/*
 * Holds pixels in one byte vector and moves them to and from an archive message. The sizing
 * constructor checks the bounds and colour space, then sets the row length, the fill and the
 * status. The archive constructor builds its bitmap through it, so both apply the same limits. A
 * bitmap that fails has no bits and a status other than B_OK, and Archive refuses it.
 */
#include <cstring>

#include <app/Message.h>
#include <interface/Bitmap.h>

namespace {

int32
BytesPerPixel(color_space space)
{
	switch (space) {
	case B_CMAP8:
		return 1;
	case B_RGB32:
	case B_RGBA32:
		return 4;
	default:
		// Zero marks a colour space this class can't hold; the constructor turns it into
		// B_BAD_VALUE.
		return 0;
	}
}

// Bitmaps here are icons and window-sized buffers; anything larger is a
// damaged archive, not a picture.
constexpr int32 kMaxSide = 16384;

} // namespace

BBitmap::BBitmap(BRect bounds, color_space space, uint32 flags)
    : fBounds(bounds)
    , fSpace(space)
    , fFlags(flags)
{
	int32 bytes = BytesPerPixel(space);
	int32 width = bounds.IntegerWidth() + 1;
	int32 height = bounds.IntegerHeight() + 1;
	// At the largest side a 32-bit bitmap takes 16384 * 4 * 16384 = 2^30 bytes, which still fits
	// the int32 that BitsLength returns.
	if (bytes == 0 || !bounds.IsValid() || width > kMaxSide || height > kMaxSide) {
		fInitStatus = B_BAD_VALUE;
		return;
	}
	fBytesPerRow = width * bytes;
	uint8 fill = (flags & B_BITMAP_CLEAR_TO_WHITE) != 0 && space == B_CMAP8 ? 63 : 0;
	fBits.assign(size_t(fBytesPerRow) * size_t(height), fill);
	if ((flags & B_BITMAP_CLEAR_TO_WHITE) != 0 && space != B_CMAP8)
		std::fill(fBits.begin(), fBits.end(), 0xff);
	fInitStatus = B_OK;
}

BBitmap::BBitmap(const BMessage* archive)
{
	if (archive == nullptr)
		return;
	BRect frame;
	int32 space = 0;
	int32 flags = 0;
	int32 rowBytes = 0;
	const void* data = nullptr;
	ssize_t size = 0;
	if (archive->FindRect("_frame", &frame) != B_OK || archive->FindInt32("_cspace", &space) != B_OK
	    || archive->FindInt32("_rowbytes", &rowBytes) != B_OK) {
		fInitStatus = B_BAD_DATA;
		return;
	}
	archive->FindInt32("_bmflags", &flags);
	BBitmap made(frame, color_space(space), uint32(flags));
	// The archived row length must equal the computed one, or the rows in the data would be read
	// shifted.
	if (made.InitCheck() != B_OK || made.BytesPerRow() != rowBytes) {
		fInitStatus = B_BAD_DATA;
		return;
	}
	if (archive->FindData("_data", B_RAW_TYPE, &data, &size) == B_OK) {
		if (size != made.BitsLength()) {
			fInitStatus = B_BAD_DATA;
			return;
		}
		std::memcpy(made.Bits(), data, size_t(size));
	}
	*this = made;
}

status_t
BBitmap::Archive(BMessage* into, bool) const
{
	if (into == nullptr || fInitStatus != B_OK)
		return B_BAD_VALUE;
	status_t status = into->AddString("class", "BBitmap");
	if (status == B_OK)
		status = into->AddRect("_frame", fBounds);
	if (status == B_OK)
		status = into->AddInt32("_cspace", int32(fSpace));
	if (status == B_OK)
		status = into->AddInt32("_bmflags", int32(fFlags));
	if (status == B_OK)
		status = into->AddInt32("_rowbytes", fBytesPerRow);
	if (status == B_OK)
		status = into->AddData("_data", B_RAW_TYPE, fBits.data(), ssize_t(fBits.size()));
	return status;
}

status_t
BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space space)
{
	if (data == nullptr || length < 0 || offset < 0 || space != fSpace)
		return B_BAD_VALUE;
	// The sum is taken in 64 bits, since two large int32 values would overflow and could pass the
	// check.
	if (int64(offset) + length > int64(fBits.size()))
		return B_BAD_VALUE;
	std::memcpy(fBits.data() + offset, data, size_t(length));
	return B_OK;
}
