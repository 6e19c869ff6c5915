// The content of the preferences window: the language and label-source
// pop-ups, the column of field check boxes in a scroll view, and the OK
// and Cancel buttons. It builds them from the current settings and
// language when it is attached and sizes itself and its window from the
// font. Its state lives only in the controls; it neither reads them back
// nor applies them (PrefWindow does, on OK).
#pragma once

#include <interface/View.h>

class BBox;
class BMenuField;
class BPopUpMenu;
class BScrollBar;

class PrefView : public BView {
public:
	explicit PrefView(BRect frame);

	void AttachedToWindow() override;
	void InitGUI();

	// The controls, found again by their names; null before InitGUI.
	BMenuField* LanguageField() const;
	BMenuField* LabelSourceField() const;
	// The check-box column: fields 0-13 in field order, then the icon.
	BView* CheckBoxColumn() const;
	BScrollBar* CheckBoxScrollBar() const;

private:
	BBox* _AddLanguagesBox();
	BBox* _AddFieldsBox(float left);
	BView* _AddCheckBoxes(float* maxWidth, float* rowHeight);
	float _AddButtons(float top);
};
