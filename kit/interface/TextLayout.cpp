/*
 * Turns shaped glyphs into whole-pixel positions and into a place on the line for each grapheme
 * cluster, then answers caret and selection questions from those places. The constructor cuts the
 * text into clusters, AppendRun() puts runs side by side from left to right while fWidth serves as
 * the pen, and Finish() places the clusters without glyphs and sorts the caret stops. The queries
 * need Finish() to have run. Clusters stay in text order although runs arrive in screen order, so
 * a query about x has to search or sort.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include <interface/TextLayout.h>
#include <support/GraphemeBreaks.h>

namespace {

constexpr float kUnplaced = std::numeric_limits<float>::infinity();

// Halves round away from zero: 96 becomes 2 and -96 becomes -2.
int32
ToPixels(int32 value)
{
	return int32(std::lround(double(value) / 64));
}

} // namespace

TextLayout::TextLayout(const char* text, int32 length, Direction paragraph)
    : fText(text != nullptr && length > 0 ? std::string(text, size_t(length)) : std::string())
    , fParagraph(paragraph)
    , fBreaks(GraphemeBreaks::Of(fText.data(), int32(fText.size())))
{
	// N breaks bound N - 1 clusters. Each starts with left at plus and right at minus infinity, so
	// the first min and max in SplitEvenly() take the real edges.
	for (size_t i = 0; i + 1 < fBreaks.size(); i++)
		fClusters.push_back(Cluster { fBreaks[i], fBreaks[i + 1], kUnplaced, -kUnplaced });
}

void
TextLayout::AppendRun(const Run& run, const std::vector<Glyph>& glyphs)
{
	size_t first = fGlyphs.size();
	for (Glyph glyph : glyphs) {
		// Each advance is rounded on its own, as the hinted glyphs are drawn
		// on whole pixels; kerning still moves a glyph by its rounded amount.
		glyph.penX = fWidth;
		glyph.x = fWidth + ToPixels(glyph.rawXOffset);
		glyph.y = -ToPixels(glyph.rawYOffset);
		glyph.advance = ToPixels(glyph.rawAdvance);
		fWidth += glyph.advance;
		fGlyphs.push_back(glyph);
	}
	fRuns.push_back(run);
	fRuns.back().firstGlyph = int32(first);
	fRuns.back().glyphCount = int32(fGlyphs.size() - first);
	PlaceClusters(run, first, fGlyphs.size());
}

// Finds which bytes each group of glyphs stands for. A shaping cluster ends where the next higher
// one starts, which in a right-to-left run is not the next glyph: clusters 4, 2, 0 in a run ending
// at 6 cover 4 to 6, 2 to 4 and 0 to 2. Hence the sorted list of starts.
void
TextLayout::PlaceClusters(const Run& run, size_t first, size_t last)
{
	std::vector<int32> starts;
	for (size_t i = first; i < last; i++)
		starts.push_back(fGlyphs[i].cluster);
	std::sort(starts.begin(), starts.end());
	starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

	for (size_t i = first; i < last;) {
		// Glyphs of one shaping cluster sit side by side.
		int32 cluster = fGlyphs[i].cluster;
		float left = float(fGlyphs[i].penX);
		float right = left;
		for (; i < last && fGlyphs[i].cluster == cluster; i++)
			right = std::max(right, float(fGlyphs[i].penX + fGlyphs[i].advance));
		auto next = std::upper_bound(starts.begin(), starts.end(), cluster);
		int32 end = next != starts.end() ? *next : run.end;
		SplitEvenly(cluster, end, left, right, run.direction);
	}
}

void
TextLayout::SplitEvenly(int32 start, int32 end, float left, float right, Direction direction)
{
	// A ligature (fi, lam-alef) covers several clusters; each gets an equal
	// share, counted from the run's reading side.
	std::vector<Cluster*> covered;
	// Clusters are sorted and do not overlap: the first one ending past start.
	auto first = std::upper_bound(fClusters.begin(), fClusters.end(), start,
	    [](int32 value, const Cluster& cluster) { return value < cluster.end; });
	for (auto it = first; it != fClusters.end() && it->start < end; ++it)
		covered.push_back(&*it);
	// A ligature from 10 to 22 over two clusters gives shares of 6: the first cluster gets 10 to
	// 16 left to right, but 16 to 22 right to left.
	float share = covered.empty() ? 0 : (right - left) / float(covered.size());
	for (size_t i = 0; i < covered.size(); i++) {
		Cluster& cluster = *covered[i];
		float from = direction == Direction::kLeftToRight ? left + float(i) * share
		                                                  : right - float(i + 1) * share;
		// Widened, not set, because one grapheme cluster may be made of several shaping clusters
		// and is then reached more than once.
		cluster.left = std::min(cluster.left, from);
		cluster.right = std::max(cluster.right, from + share);
		cluster.direction = direction;
	}
}

void
TextLayout::Finish()
{
	// A cluster no glyph stands for takes no room where its neighbour ends.
	float previous = 0;
	for (Cluster& cluster : fClusters) {
		if (cluster.left == kUnplaced) {
			cluster.left = cluster.right = previous;
			cluster.direction = fParagraph;
		}
		previous = cluster.right;
	}
	BuildStops();
}

// Sorts the caret stops by x. Stops at the same x, as around a cluster without width, follow the
// paragraph's reading direction, so the arrows pass them in a steady order.
void
TextLayout::BuildStops()
{
	fStops.clear();
	for (int32 offset : fBreaks)
		fStops.emplace_back(CaretX(offset), offset);
	bool leftToRight = fParagraph == Direction::kLeftToRight;
	std::stable_sort(fStops.begin(), fStops.end(), [leftToRight](const auto& a, const auto& b) {
		if (a.first != b.first)
			return a.first < b.first;
		return leftToRight ? a.second < b.second : a.second > b.second;
	});
}

// The last cluster starting at or before offset: with starts 0, 1 and 4, offset 3 gives index 1.
int32
TextLayout::ClusterAt(int32 offset) const
{
	auto at = std::upper_bound(fClusters.begin(), fClusters.end(), offset,
	    [](int32 value, const Cluster& cluster) { return value < cluster.start; });
	return at == fClusters.begin() ? 0 : int32(at - fClusters.begin()) - 1;
}

float
TextLayout::CaretX(int32 offset) const
{
	if (fClusters.empty())
		return 0;
	// Take "ab" followed by two right-to-left letters C and D, one byte and 10 pixels each. The
	// screen shows a, b, D, C, so offset 2 stands at 40, the right edge of C, and offset 4 at 20,
	// the left edge of D.
	if (offset < int32(fText.size())) {
		const Cluster& cluster = fClusters[size_t(ClusterAt(std::max(offset, int32(0))))];
		return cluster.direction == Direction::kLeftToRight ? cluster.left : cluster.right;
	}
	const Cluster& last = fClusters.back();
	return last.direction == Direction::kLeftToRight ? last.right : last.left;
}

int32
TextLayout::OffsetAt(float x) const
{
	if (fClusters.empty())
		return 0;
	// The first and last clusters in the text need not be the outermost on the screen, so both
	// ends are searched for. An x beyond them snaps to the nearer one.
	const Cluster* leftmost = &fClusters.front();
	const Cluster* rightmost = leftmost;
	for (const Cluster& cluster : fClusters) {
		if (cluster.left < leftmost->left)
			leftmost = &cluster;
		if (cluster.right > rightmost->right)
			rightmost = &cluster;
	}
	const Cluster* hit = x < leftmost->left ? leftmost : rightmost;
	if (x >= leftmost->left && x < rightmost->right) {
		for (const Cluster& cluster : fClusters)
			if (x >= cluster.left && x < cluster.right)
				hit = &cluster;
	}
	// The left edge is the start of a left-to-right cluster but the end of a right-to-left one: x
	// = 23 in a right-to-left cluster from 20 to 30 over bytes 2 to 4 gives 4.
	bool leftHalf = x < (hit->left + hit->right) / 2;
	bool leftToRight = hit->direction == Direction::kLeftToRight;
	return leftHalf == leftToRight ? hit->start : hit->end;
}

int32
TextLayout::VisualNeighbour(int32 offset, Side side) const
{
	// In the a, b, D, C line above the stops run 0, 1, 4, 3, 2, so Right from offset 1 goes to 4.
	// An offset that is no stop comes back unchanged.
	auto at = std::find_if(
	    fStops.begin(), fStops.end(), [offset](const auto& stop) { return stop.second == offset; });
	if (at == fStops.end())
		return offset;
	if (side == Side::kLeft)
		return at == fStops.begin() ? offset : (at - 1)->second;
	return at + 1 == fStops.end() ? offset : (at + 1)->second;
}

std::vector<std::pair<float, float>>
TextLayout::Spans(int32 start, int32 end) const
{
	std::vector<std::pair<float, float>> spans;
	for (const Cluster& cluster : fClusters)
		if (cluster.start >= start && cluster.end <= end && cluster.right > cluster.left)
			spans.emplace_back(cluster.left, cluster.right);
	std::sort(spans.begin(), spans.end());
	std::vector<std::pair<float, float>> merged;
	for (const auto& span : spans) {
		// Half a pixel of slack joins neighbours whose shared edge differs by rounding in
		// SplitEvenly().
		if (!merged.empty() && span.first <= merged.back().second + 0.5f)
			merged.back().second = std::max(merged.back().second, span.second);
		else
			merged.push_back(span);
	}
	return merged;
}
