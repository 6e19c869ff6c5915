// The colouring window's two-part swatch: a square in the skin colour and an
// L-shaped band in the shaded colour around its lower right. The part with
// the thick outline is the one the palette sets; clicking the other part
// switches and posts kMsgShadingToggled to the window. The view does not
// know what the window does with the switch.
#pragma once

#include <interface/Shape.h>
#include <interface/View.h>

class ShadingStyleView : public BView {
public:
	explicit ShadingStyleView(BRect frame);
	~ShadingStyleView() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;

	void SetColours(rgb_color skin, rgb_color shaded);
	void GetColours(rgb_color* skin, rgb_color* shaded) const;
	// True while the square (the skin colour) is the part being set.
	bool IsSkinSelected() const { return fSkinSelected; }

	static constexpr BRect kSquare { 1, 1, 20, 20 };
	static constexpr BRect kBottomArm { 1, 26, 41, 41 };
	static constexpr BRect kRightArm { 26, 1, 41, 41 };

private:
	enum class Part { kSkin, kShaded };
	void _Select(Part part);

	rgb_color fSkinColour;
	rgb_color fShadedColour;
	bool fSkinSelected = true;
	BShape fBand;
};
