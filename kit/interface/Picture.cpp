/*
 * Turns drawing calls into stored values and back into calls. Each recorder method wraps its
 * arguments in one of the small structs below and appends the result through Writable, which first
 * makes sure that no other picture shares the list. Play and Bounds walk that list and visit the
 * variant in each Operation. A new kind of operation needs a struct, a place in the variant, a
 * recorder method and a branch in Play; Bounds skips it silently until it gets a branch there too.
 */
#include <type_traits>
#include <variant>

#include <interface/Bitmap.h>
#include <interface/Picture.h>

namespace {

struct SetHigh {
	rgb_color color;
};
struct SetLow {
	rgb_color color;
};
struct SetPen {
	float size;
};
struct SetMode {
	drawing_mode mode;
};
struct SetFontOp {
	BFont font;
};
struct MovePen {
	BPoint point;
};
struct Line {
	BPoint from;
	BPoint to;
	pattern p;
};
struct LineArray {
	std::vector<picture_line> lines;
};
// One struct serves both stroking and filling; fill decides which player method Play calls.
struct RectOp {
	BRect rect;
	pattern p;
	bool fill;
};
struct ShapeOp {
	BShape shape;
	pattern p;
	bool fill;
};
// The bitmap is held by pointer, so splitting a shared list in Writable copies the pointer and not
// the bitmap.
struct BitmapOp {
	std::shared_ptr<const BBitmap> bitmap;
	BRect source;
	BRect dest;
};
struct StringOp {
	std::string text;
	BPoint where;
};

// Inherits the call operators of several lambdas, so that std::visit can pick among them by the
// stored type.
template <class... Ts> struct Overloaded : Ts... {
	using Ts::operator()...;
};
// Deduces the lambda types from the braces, as they have no names to write out.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

struct BPicture::Operation {
	std::variant<SetHigh, SetLow, SetPen, SetMode, SetFontOp, MovePen, Line, LineArray, RectOp,
	    ShapeOp, BitmapOp, StringOp>
	    value;
};

BPicture::BPicture() = default;
BPicture::BPicture(const BPicture& other) = default;
BPicture& BPicture::operator=(const BPicture& other) = default;
BPicture::~BPicture() = default;

// Fetch the list anew for each append. A reference kept across a copy of the picture would change
// the copy as well.
BPicture::Operations&
BPicture::Writable()
{
	// Copy on write: a shared list is split before it changes.
	if (!fOperations || fOperations.use_count() > 1) {
		auto copy = fOperations ? std::make_shared<Operations>(*fOperations)
		                        : std::make_shared<Operations>();
		fOperations = copy;
		return *copy;
	}
	// The list was created non-const by make_shared above, so casting const away is legal, and
	// this picture is its only holder here.
	return const_cast<Operations&>(*fOperations);
}

int32
BPicture::CountOperations() const
{
	return fOperations ? int32(fOperations->size()) : 0;
}

void
BPicture::Clear()
{
	// Drops this picture's reference only; copies, and a Play still running, keep the operations.
	fOperations.reset();
}

void
BPicture::Play(PicturePlayer& player) const
{
	if (!fOperations)
		return;
	// Hold a reference: the player may record into this very picture.
	std::shared_ptr<const Operations> operations = fOperations;
	// The reference above raises the count to at least 2, so recording into this picture makes
	// Writable switch to a new list and leaves this loop's iterators valid. Played into its own
	// recorder, a picture of 3 operations therefore ends with 6 instead of growing without end.
	for (const Operation& operation : *operations) {
		// There is no catch-all branch here, so a variant type without a branch fails to compile.
		std::visit(
		    Overloaded {
		        [&](const SetHigh& op) { player.SetHighColor(op.color); },
		        [&](const SetLow& op) { player.SetLowColor(op.color); },
		        [&](const SetPen& op) { player.SetPenSize(op.size); },
		        [&](const SetMode& op) { player.SetDrawingMode(op.mode); },
		        [&](const SetFontOp& op) { player.SetFont(op.font); },
		        [&](const MovePen& op) { player.MovePenTo(op.point); },
		        [&](const Line& op) { player.StrokeLine(op.from, op.to, op.p); },
		        [&](const LineArray& op) { player.StrokeLineArray(op.lines); },
		        [&](const RectOp& op) {
			        if (op.fill)
				        player.FillRect(op.rect, op.p);
			        else
				        player.StrokeRect(op.rect, op.p);
		        },
		        [&](const ShapeOp& op) {
			        if (op.fill)
				        player.FillShape(op.shape, op.p);
			        else
				        player.StrokeShape(op.shape, op.p);
		        },
		        [&](const BitmapOp& op) { player.DrawBitmap(*op.bitmap, op.source, op.dest); },
		        [&](const StringOp& op) { player.DrawString(op.text, op.where); },
		    },
		    operation.value);
	}
}

BRect
BPicture::Bounds() const
{
	BRect bounds;
	if (!fOperations)
		return bounds;
	for (const Operation& operation : *fOperations) {
		// The generic last branch ignores state changes, pen moves and strings.
		std::visit(Overloaded {
		               [&](const Line& op) {
			               // Each end point is added as a rectangle of its own, because a line may
			               // run left or up: BRect(from, to) for (10, 0) to (2, 0) would be
			               // invalid.
			               bounds = bounds | BRect(op.from, op.from) | BRect(op.to, op.to);
		               },
		               [&](const LineArray& op) {
			               for (const picture_line& line : op.lines)
				               bounds
				                   = bounds | BRect(line.from, line.from) | BRect(line.to, line.to);
		               },
		               [&](const RectOp& op) { bounds = bounds | op.rect; },
		               [&](const ShapeOp& op) { bounds = bounds | op.shape.Bounds(); },
		               [&](const BitmapOp& op) { bounds = bounds | op.dest; },
		               [&](const auto&) {},
		           },
		    operation.value);
	}
	return bounds;
}

void
PictureRecorder::SetHighColor(rgb_color color)
{
	fTarget->Writable().push_back({ SetHigh { color } });
}

void
PictureRecorder::SetLowColor(rgb_color color)
{
	fTarget->Writable().push_back({ SetLow { color } });
}

void
PictureRecorder::SetPenSize(float size)
{
	fTarget->Writable().push_back({ SetPen { size } });
}

void
PictureRecorder::SetDrawingMode(drawing_mode mode)
{
	fTarget->Writable().push_back({ SetMode { mode } });
}

void
PictureRecorder::SetFont(const BFont& font)
{
	fTarget->Writable().push_back({ SetFontOp { font } });
}

void
PictureRecorder::MovePenTo(BPoint point)
{
	fTarget->Writable().push_back({ MovePen { point } });
}

void
PictureRecorder::StrokeLine(BPoint from, BPoint to, const pattern& p)
{
	fTarget->Writable().push_back({ Line { from, to, p } });
}

void
PictureRecorder::StrokeLineArray(const std::vector<picture_line>& lines)
{
	// The lines are copied into the operation, so the caller may reuse its vector.
	fTarget->Writable().push_back({ LineArray { lines } });
}

void
PictureRecorder::StrokeRect(BRect rect, const pattern& p)
{
	fTarget->Writable().push_back({ RectOp { rect, p, false } });
}

void
PictureRecorder::FillRect(BRect rect, const pattern& p)
{
	fTarget->Writable().push_back({ RectOp { rect, p, true } });
}

void
PictureRecorder::StrokeShape(const BShape& shape, const pattern& p)
{
	fTarget->Writable().push_back({ ShapeOp { shape, p, false } });
}

void
PictureRecorder::FillShape(const BShape& shape, const pattern& p)
{
	fTarget->Writable().push_back({ ShapeOp { shape, p, true } });
}

void
PictureRecorder::DrawBitmap(const BBitmap& bitmap, BRect source, BRect dest)
{
	// Each call stores a new BBitmap: one bitmap drawn ten times is held ten times, and playing
	// into another recorder copies it again.
	fTarget->Writable().push_back(
	    { BitmapOp { std::make_shared<const BBitmap>(bitmap), source, dest } });
}

void
PictureRecorder::DrawString(const std::string& utf8, BPoint where)
{
	fTarget->Writable().push_back({ StringOp { utf8, where } });
}
