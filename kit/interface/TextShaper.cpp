/*
 * Hands one slice of a line to HarfBuzz and copies the shaped glyphs out. A missing font or an
 * empty range gives an empty list.
 */
#include <hb.h>
#include <memory>

#include <interface/TextShaper.h>

namespace {

struct BufferDeleter {
	void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

} // namespace

std::vector<TextShaper::Glyph>
TextShaper::Shape(hb_font_t* font, const std::vector<uint32>& codePoints, int32 start, int32 end,
    Direction direction, uint32 script)
{
	std::vector<Glyph> glyphs;
	if (font == nullptr || start >= end)
		return glyphs;
	std::unique_ptr<hb_buffer_t, BufferDeleter> buffer(hb_buffer_create());
	// The buffer gets the whole line with the slice marked, so letters join across its edges and
	// cluster values count from the line's start, not the slice's.
	hb_buffer_add_codepoints(
	    buffer.get(), codePoints.data(), int(codePoints.size()), unsigned(start), int(end - start));
	hb_buffer_set_direction(
	    buffer.get(), direction == Direction::kRightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
	if (script != 0)
		hb_buffer_set_script(buffer.get(), hb_script_t(script));
	// Fills in only what is still unset, so the direction and a given script stay.
	hb_buffer_guess_segment_properties(buffer.get());
	hb_shape(font, buffer.get(), nullptr, 0);

	unsigned count = 0;
	const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
	const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer.get(), &count);
	glyphs.reserve(count);
	for (unsigned i = 0; i < count; i++) {
		// After shaping, the codepoint field holds a glyph index. The arrays belong to the buffer,
		// so their values are copied before it is destroyed.
		glyphs.push_back(
		    Glyph { info[i].codepoint, int32(info[i].cluster), int32(position[i].x_advance),
		        int32(position[i].x_offset), int32(position[i].y_offset) });
	}
	return glyphs;
}
