// The person's current small icon in a one-pixel black frame. It only shows
// the bitmap it is given.
#pragma once

#include <memory>

#include <interface/Bitmap.h>
#include <interface/View.h>

class CurrentIconView : public BView {
public:
	// Takes the icon, which may be null.
	CurrentIconView(BRect frame, BBitmap* icon);
	~CurrentIconView() override;

	void Draw(BRect updateRect) override;

	// Takes the new icon and shows it.
	void SetIcon(BBitmap* icon);
	const BBitmap* Icon() const { return fIcon.get(); }

private:
	std::unique_ptr<BBitmap> fIcon;
};
