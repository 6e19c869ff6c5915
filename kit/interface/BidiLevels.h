// The Unicode bidirectional algorithm over one line: each character's
// embedding level (odd is right-to-left) and the line's runs in the order
// they are shown. The paragraph direction comes from the first strong
// character; a line without one reads left to right. This class orders
// text; shaping and measuring are the text layout's.
#pragma once

#include <vector>

#include <support/SupportDefs.h>

class BidiLevels {
public:
	// A stretch of characters [start, end) at one level.
	struct Run {
		int32 start = 0;
		int32 end = 0;
		uint8 level = 0;
		bool IsRightToLeft() const { return (level & 1) != 0; }
	};

	explicit BidiLevels(const std::vector<uint32>& codePoints);

	bool IsRightToLeft() const { return fRightToLeft; }
	const std::vector<uint8>& Levels() const { return fLevels; }
	// Runs of equal level, in visual order from left to right.
	std::vector<Run> VisualRuns() const;

	// Rule L2 on levels given in logical order: the indices in visual order.
	static std::vector<int32> VisualOrder(const std::vector<uint8>& levels);

private:
	std::vector<uint8> fLevels;
	bool fRightToLeft = false;
};
