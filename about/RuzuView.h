// The mascot: a face in one of five moods with the mood's caption beside it,
// switching to a random mood after a random number of pulses. Whoever holds
// it shows or hides it; the view only turns its own pulses on and off.
#pragma once

#include <memory>

#include <interface/View.h>

class BBitmap;

class RuzuView : public BView {
public:
	static constexpr int32 kMoodCount = 5;
	static constexpr int32 kLongestWait = 7;

	RuzuView();
	~RuzuView() override;

	void Draw(BRect updateRect) override;
	void Pulse() override;

	// Turns the pulses on or off and records the flag; it neither shows nor
	// hides the view.
	void Visibility(bool on);
	// The last value given to Visibility; false after construction.
	bool IsVisible() const { return fVisible; }

	int32 PulseCount() const { return fPulseCount; }
	int32 ChangeCount() const { return fChangeCount; }
	int32 Mood() const { return fMood; }
	const char* Caption() const { return fCaption; }

private:
	void _SetMood(int32 mood);

	std::unique_ptr<BBitmap> fPicture;
	int32 fPulseCount = 0;
	int32 fChangeCount = 1;
	bool fVisible = false;
	const char* fCaption = "";
	int32 fMood = 0;
};
