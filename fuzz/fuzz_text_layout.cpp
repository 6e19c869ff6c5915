// A field value from a file, any bytes: shaped and ordered without a crash,
// every caret stop inside the line, the arrows visiting every stop once,
// and editing by clusters never leaving the caret inside one.
#include <cstdlib>
#include <set>
#include <string>

#include <interface/Font.h>
#include <interface/TextBuffer.h>
#include <interface/TextLayout.h>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 4096)
		return 0;
	std::string text(reinterpret_cast<const char*>(data), size);
	text = text.substr(0, text.find('\0'));
	auto layout = be_plain_font->Layout(text.data(), int32(text.size()));
	std::set<int32> stops;
	for (const TextLayout::Cluster& cluster : layout->Clusters()) {
		stops.insert(cluster.start);
		stops.insert(cluster.end);
	}
	stops.insert(0);
	for (int32 stop : stops) {
		float x = layout->CaretX(stop);
		if (x < 0 || x > layout->Width())
			abort();
		if (stops.count(layout->OffsetAt(x)) == 0)
			abort();
	}
	int32 at = layout->VisualNeighbour(0, TextLayout::Side::kLeft);
	std::set<int32> seen;
	for (int32 left = at; (left = layout->VisualNeighbour(at, TextLayout::Side::kLeft)) != at;)
		at = left;
	while (seen.insert(at).second)
		at = layout->VisualNeighbour(at, TextLayout::Side::kRight);
	if (seen != stops)
		abort();

	TextBuffer buffer;
	buffer.SetText(text.data(), int32(text.size()));
	buffer.Select(int32(size / 2), int32(size / 2));
	if (stops.count(buffer.Caret()) == 0)
		abort();
	buffer.DeleteBackward();
	buffer.ReplaceSelection(text.data(), int32(text.size() / 3));
	if (buffer.BoundaryAtOrBefore(buffer.Caret()) != buffer.Caret())
		abort();
	return 0;
}
