/*
 * Finds the embedding level of each code point of a line with FriBidi and works out the order in
 * which to show its parts. The constructor fills the levels once; VisualRuns groups equal
 * neighbours into runs and has VisualOrder arrange them. Even levels read left to right, odd ones
 * right to left.
 */
#include <algorithm>
#include <fribidi.h>

#include <interface/BidiLevels.h>

BidiLevels::BidiLevels(const std::vector<uint32>& codePoints)
    : fLevels(codePoints.size(), 0)
{
	if (codePoints.empty())
		return;
	FriBidiStrIndex length = FriBidiStrIndex(codePoints.size());
	std::vector<FriBidiChar> text(codePoints.begin(), codePoints.end());
	std::vector<FriBidiCharType> types(codePoints.size());
	std::vector<FriBidiBracketType> brackets(codePoints.size());
	std::vector<FriBidiLevel> levels(codePoints.size());
	fribidi_get_bidi_types(text.data(), length, types.data());
	fribidi_get_bracket_types(text.data(), length, types.data(), brackets.data());
	// Leaves the direction open: the library derives it from the text and writes it back for
	// fRightToLeft.
	FriBidiParType direction = FRIBIDI_PAR_ON;
	// Zero means the library failed (out of memory); the line then stays
	// left to right rather than half ordered.
	if (fribidi_get_par_embedding_levels_ex(
	        types.data(), brackets.data(), length, &direction, levels.data())
	    == 0)
		return;
	fRightToLeft = FRIBIDI_IS_RTL(direction);
	for (size_t i = 0; i < levels.size(); i++)
		fLevels[i] = uint8(levels[i]);
}

std::vector<BidiLevels::Run>
BidiLevels::VisualRuns() const
{
	std::vector<Run> runs;
	// Runs are half open: levels 0 0 1 1 0 give 0-2, 2-4 and 4-5. Only whole runs change places
	// later; start and end remain logical positions.
	for (int32 i = 0; i < int32(fLevels.size()); i++) {
		if (runs.empty() || runs.back().level != fLevels[size_t(i)])
			runs.push_back(Run { i, i + 1, fLevels[size_t(i)] });
		else
			runs.back().end = i + 1;
	}
	std::vector<uint8> runLevels;
	for (const Run& run : runs)
		runLevels.push_back(run.level);
	std::vector<Run> visual;
	for (int32 index : VisualOrder(runLevels))
		visual.push_back(runs[size_t(index)]);
	return visual;
}

std::vector<int32>
BidiLevels::VisualOrder(const std::vector<uint8>& levels)
{
	std::vector<int32> order(levels.size());
	for (size_t i = 0; i < order.size(); i++)
		order[i] = int32(i);
	if (levels.empty())
		return order;
	uint8 highest = *std::max_element(levels.begin(), levels.end());
	// Stays 255 when no level is odd, which keeps the loop below from running, and the order
	// unchanged.
	uint8 lowestOdd = 255;
	for (uint8 level : levels)
		if ((level & 1) != 0)
			lowestOdd = std::min(lowestOdd, level);
	// From the highest level down to the lowest odd one, reverse every
	// stretch at that level or above.
	for (int level = highest; level >= lowestOdd && level > 0; level--) {
		for (size_t i = 0; i < order.size();) {
			// Levels are looked up through order, since earlier passes have moved entries. For
			// levels 0 1 2 1 the pass at 2 reverses a single entry, and the pass at 1 reverses the
			// last three, giving 0 3 2 1.
			if (levels[size_t(order[i])] < level) {
				i++;
				continue;
			}
			size_t end = i;
			while (end < order.size() && levels[size_t(order[end])] >= level)
				end++;
			std::reverse(order.begin() + ptrdiff_t(i), order.begin() + ptrdiff_t(end));
			i = end;
		}
	}
	return order;
}
