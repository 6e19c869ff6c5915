// A recorded sequence of drawing operations and state changes. BPicture
// only stores and replays: a PictureRecorder appends to it, and Play calls
// a PicturePlayer (a view, or anything that forwards to a Painter) once per
// operation in the recorded order. Offsetting a played picture is the
// player's business.
//
// Copies share the recorded operations and split only when one of them is
// recorded into again, so keeping a copy of a large picture is cheap.
// Bitmaps are copied when recorded; the caller keeps its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <interface/Font.h>
#include <interface/Shape.h>
#include <support/GraphicsDefs.h>
#include <support/Rect.h>

class BBitmap;

// One line of a line array: its own colour, drawn with the current pen.
struct picture_line {
	BPoint from;
	BPoint to;
	rgb_color color;
};

class PicturePlayer {
public:
	virtual ~PicturePlayer() = default;

	virtual void SetHighColor(rgb_color color) = 0;
	virtual void SetLowColor(rgb_color color) = 0;
	virtual void SetPenSize(float size) = 0;
	virtual void SetDrawingMode(drawing_mode mode) = 0;
	virtual void SetFont(const BFont& font) = 0;
	virtual void MovePenTo(BPoint point) = 0;
	virtual void StrokeLine(BPoint from, BPoint to, const pattern& p) = 0;
	virtual void StrokeLineArray(const std::vector<picture_line>& lines) = 0;
	virtual void StrokeRect(BRect rect, const pattern& p) = 0;
	virtual void FillRect(BRect rect, const pattern& p) = 0;
	virtual void StrokeShape(const BShape& shape, const pattern& p) = 0;
	virtual void FillShape(const BShape& shape, const pattern& p) = 0;
	virtual void DrawBitmap(const BBitmap& bitmap, BRect source, BRect dest) = 0;
	// The baseline starts at where; the player moves its pen past the text.
	virtual void DrawString(const std::string& utf8, BPoint where) = 0;
};

class BPicture {
public:
	BPicture();
	BPicture(const BPicture& other);
	BPicture& operator=(const BPicture& other);
	~BPicture();

	// Calls player once per recorded operation, in order.
	void Play(PicturePlayer& player) const;
	int32 CountOperations() const;
	bool IsEmpty() const { return CountOperations() == 0; }
	void Clear();

	// The bounding box of what the drawing operations touch, in recorded
	// coordinates (pen sizes and text ignored); invalid when nothing draws.
	BRect Bounds() const;

private:
	friend class PictureRecorder;
	struct Operation;
	using Operations = std::vector<Operation>;

	Operations& Writable();

	std::shared_ptr<const Operations> fOperations;
};

// Appends every call to a picture; playing one picture into the recorder
// of another appends its operations.
class PictureRecorder : public PicturePlayer {
public:
	explicit PictureRecorder(BPicture* target)
	    : fTarget(target)
	{ }

	void SetHighColor(rgb_color color) override;
	void SetLowColor(rgb_color color) override;
	void SetPenSize(float size) override;
	void SetDrawingMode(drawing_mode mode) override;
	void SetFont(const BFont& font) override;
	void MovePenTo(BPoint point) override;
	void StrokeLine(BPoint from, BPoint to, const pattern& p) override;
	void StrokeLineArray(const std::vector<picture_line>& lines) override;
	void StrokeRect(BRect rect, const pattern& p) override;
	void FillRect(BRect rect, const pattern& p) override;
	void StrokeShape(const BShape& shape, const pattern& p) override;
	void FillShape(const BShape& shape, const pattern& p) override;
	void DrawBitmap(const BBitmap& bitmap, BRect source, BRect dest) override;
	void DrawString(const std::string& utf8, BPoint where) override;

private:
	BPicture* fTarget;
};
