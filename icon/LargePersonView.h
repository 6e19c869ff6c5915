// The colouring window's preview: the large person figure (the template
// the large icon is rendered from) at twice its size on a white field in a
// sunken bevel, its body in the three colours being edited. The figure's
// fixed parts are recorded once; a new colour set repaints only the body
// over them. The colours are shown as given, not snapped to the palette.
#pragma once

#include <vector>

#include <interface/Picture.h>
#include <interface/Screen.h>
#include <interface/View.h>

class LargePersonView : public BView {
public:
	explicit LargePersonView(BRect frame);
	~LargePersonView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;

	void SetColours(rgb_color skin, rgb_color shaded, rgb_color dbShaded);
	void GetColours(rgb_color* skin, rgb_color* shaded, rgb_color* dbShaded) const;

	// The 2 x 2 block that shows pixel (column, row) of the 32 x 32 icon.
	static BRect BlockRect(int32 column, int32 row);

	// The template's palette indices, rows packed.
	struct Figure {
		int32 width = 0;
		int32 height = 0;
		std::vector<uint8> indices;

		uint8 At(int32 column, int32 row) const
		{
			return indices[size_t(row) * size_t(width) + size_t(column)];
		}
	};

private:
	void _RecordFigure();
	void _DrawBevel();
	void _FillRuns(const std::vector<BRect>& runs);

	BRect fBounds;
	rgb_color fSkinColour;
	rgb_color fShadedColour;
	rgb_color fDBShadedColour;
	BPicture fPicture;
	BScreen fScreen { B_MAIN_SCREEN_ID };
	const color_map* fColourMap = nullptr;
	Figure fFigure;
	// The body's blocks, adjacent ones of a row joined.
	std::vector<BRect> fSkinRuns;
	std::vector<BRect> fShadedRuns;
	std::vector<BRect> fDBShadedRuns;
};
