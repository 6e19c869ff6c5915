// The colouring window: a preview of the figure, the swatch that chooses
// which colour the palette sets, OK and Cancel, and the palette. It edits a
// private copy of the colours and reports once, when it closes: the
// archived colours after OK, kMsgColourClosed after Cancel or the close box.
// It reaches the window that opened it only through a messenger, so that
// window may close first; the report then simply finds no one.
#pragma once

#include <memory>

#include <app/Messenger.h>
#include <interface/Window.h>

class LargePersonView;
class PaletteView;
class PeopleBitmapCreator;
class ShadingStyleView;

class PeopleZemWindow : public BWindow {
public:
	// Copies the model's colours now and never reads the model again.
	PeopleZemWindow(const PeopleBitmapCreator* model, BMessenger owner);
	~PeopleZemWindow() override;

	void MessageReceived(BMessage* message) override;
	// The close box: tells the owner that colouring ended without a result.
	bool QuitRequested() override;
	// Escape that nothing else took is Cancel.
	void UnhandledKeyDown(const char* bytes, int32 numBytes) override;

	// A pick sets the skin colour (and both shades) when true, the shaded
	// colour (and the second shade) when false.
	bool EditsSkin() const { return fEditSkin; }
	const PeopleBitmapCreator* WorkingModel() const { return fWorkingModel.get(); }
	LargePersonView* Preview() const { return fPreview; }
	PaletteView* Palette() const { return fPalette; }
	ShadingStyleView* Swatch() const { return fSwatch; }

	// The title with a kanji, for fonts that have one, or in Latin letters.
	enum class TitleScript { kLatin, kKanji };
	static const char* TitleText(TitleScript script);

private:
	void _BuildViews();
	void _AddButtons();
	void _ShowColours();
	void _Picked();
	void _ReportColours();
	void _ReportClosed();

	BView* fBackground = nullptr;
	LargePersonView* fPreview = nullptr;
	PaletteView* fPalette = nullptr;
	ShadingStyleView* fSwatch = nullptr;
	bool fEditSkin = true;
	bool fReported = false;
	std::unique_ptr<PeopleBitmapCreator> fWorkingModel;
	BMessenger fOwner;
};
