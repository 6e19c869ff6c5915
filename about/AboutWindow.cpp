/*
 * Builds the about box around one AboutView and widens both when the text needs more than the 260
 * the frame starts with.
 */
#include "about/AboutWindow.h"

#include "about/AboutView.h"
#include "prefs/Preferences.h"

namespace {

constexpr uint32 kAboutWindowFlags = B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS;

} // namespace

AboutWindow::AboutWindow()
    : BWindow(BRect(40, 40, 300, 100), gPrefs->GetText("AboutWindow", false), B_TITLED_WINDOW,
        kAboutWindowFlags)
{
	auto* view = new AboutView(Bounds());
	AddChild(view);
	// A wider system font must not cut the about line off.
	float width = 0;
	view->GetPreferredSize(&width, nullptr);
	if (width > Bounds().Width()) {
		// The view follows no window edge, so it is resized separately.
		ResizeTo(width, Bounds().Height());
		view->ResizeTo(width, Bounds().Height());
	}
}

AboutWindow::~AboutWindow() = default;
