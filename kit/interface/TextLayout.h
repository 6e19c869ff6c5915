// One line of text laid out as shaped runs in visual order: where each
// glyph sits, and where the caret stands at each grapheme cluster boundary.
// Answers the questions editing asks (caret x, the boundary under a click,
// the next caret stop to the left or right, the spans a selection covers).
// Built by the font engine, then never changed, so one layout can be drawn
// and measured from any thread. It does not shape or draw.
#pragma once

#include <string>
#include <vector>

#include <interface/Font.h>

class TextLayout {
public:
	enum class Direction { kLeftToRight, kRightToLeft };
	enum class Side { kLeft, kRight };

	// A run shaped with one font in one direction.
	struct Run {
		std::string file;
		int32 faceIndex = 0;
		// The scale it was shaped at, in 1/64 pixel per em.
		int32 scale = 0;
		int32 start = 0;
		int32 end = 0;
		Direction direction = Direction::kLeftToRight;
		// Its glyphs in Glyphs(); set when the run is appended.
		int32 firstGlyph = 0;
		int32 glyphCount = 0;
	};

	struct Glyph {
		// Null for a glyph that shows nothing (a space).
		const glyph_image* image = nullptr;
		uint32 index = 0;
		// The byte offset where the glyph's cluster starts.
		int32 cluster = 0;
		// As shaped, in 1/64 pixel; y grows upwards.
		int32 rawAdvance = 0;
		int32 rawXOffset = 0;
		int32 rawYOffset = 0;
		// Whole pixels from the line's start: the pen, and where the glyph's
		// origin goes (y grows downwards).
		int32 penX = 0;
		int32 x = 0;
		int32 y = 0;
		int32 advance = 0;
	};

	// A grapheme cluster's place on the line.
	struct Cluster {
		int32 start = 0;
		int32 end = 0;
		float left = 0;
		float right = 0;
		Direction direction = Direction::kLeftToRight;
	};

	TextLayout() = default;
	TextLayout(const char* text, int32 length, Direction paragraph);

	// Building: runs come in visual order from left to right, each with its
	// glyphs in visual order; Finish() once all are in.
	void AppendRun(const Run& run, const std::vector<Glyph>& glyphs);
	void Finish();

	const std::string& Text() const { return fText; }
	Direction ParagraphDirection() const { return fParagraph; }
	float Width() const { return float(fWidth); }
	const std::vector<Run>& Runs() const { return fRuns; }
	const std::vector<Glyph>& Glyphs() const { return fGlyphs; }
	// Clusters in logical order.
	const std::vector<Cluster>& Clusters() const { return fClusters; }

	// Where the caret stands for a byte offset (snapped back to a cluster
	// boundary): at the leading edge of the cluster that starts there, or
	// the trailing edge of the last one.
	float CaretX(int32 offset) const;
	// The cluster boundary nearest to x: a click on a cluster's left half
	// puts the caret on its left edge.
	int32 OffsetAt(float x) const;
	// The caret stop next to offset on the screen, or offset at an end.
	int32 VisualNeighbour(int32 offset, Side side) const;
	// The stretches [left, right) that the bytes [start, end) cover, from
	// left to right; one for unmixed text, more where directions mix.
	std::vector<std::pair<float, float>> Spans(int32 start, int32 end) const;

private:
	int32 ClusterAt(int32 offset) const;
	void PlaceClusters(const Run& run, size_t first, size_t last);
	void SplitEvenly(int32 start, int32 end, float left, float right, Direction direction);
	void BuildStops();

	std::string fText;
	Direction fParagraph = Direction::kLeftToRight;
	int32 fWidth = 0;
	std::vector<Run> fRuns;
	std::vector<Glyph> fGlyphs;
	std::vector<int32> fBreaks;
	std::vector<Cluster> fClusters;
	// Every caret stop as (x, offset), in the order the arrows visit them.
	std::vector<std::pair<float, int32>> fStops;
};
