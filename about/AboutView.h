// The content of the about box: a person icon in random colours that
// change on every third pulse, and one line naming the program. It does
// not size or close its window.
#pragma once

#include <memory>

#include <interface/View.h>

class BBitmap;

class AboutView : public BView {
public:
	// Pulses are needed from the start: the icon changes while the box is
	// open.
	explicit AboutView(BRect frame);
	~AboutView() override;

	void Draw(BRect updateRect) override;
	void Pulse() override;
	// The current width or the width the about text needs, whichever is
	// larger; the current height.
	void GetPreferredSize(float* width, float* height) override;

	// The icon shown now (null only when the template cannot be decoded);
	// replaced on every third pulse.
	const BBitmap* Picture() const { return fPicture.get(); }
	int32 PulseCount() const { return fPulseCount; }

	// The same in every language.
	static const char* AboutText();
	static constexpr int32 kPulsesPerChange = 3;

private:
	static BBitmap* _NewRandomIcon();

	std::unique_ptr<BBitmap> fPicture;
	int32 fPulseCount = 0;
};
