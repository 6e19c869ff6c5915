// The application object: creates gPrefs before anything else, opens a
// person window per file handed over and one per command line that assigns
// fields (an empty one when nothing opened any), cascades new windows, and
// relays the re-translation and previous-icon broadcasts to every window.
// The preferences and about windows exist at most once each.
#pragma once

#include <app/Application.h>
#include <support/Rect.h>

class PeopleWindow;
struct entry_ref;

class PeopleZemApp : public BApplication {
public:
	static constexpr const char* kSignature = "application/x-vnd.qdv-people.zem";

	PeopleZemApp();
	// Deletes gPrefs, which writes the settings.
	~PeopleZemApp() override;

	void MessageReceived(BMessage* message) override;
	void ReadyToRun() override;
	void ArgvReceived(int32 argc, char** argv) override;
	void RefsReceived(BMessage* message) override;
	void AboutRequested() override;
	void ShowPreferences();

	void UpdatePreviousIcons();
	void TranslateWindows();
	// The person window showing the file, or null.
	BMessenger FindWindow(const entry_ref& ref) const;
	// Opens and shows a window (ref null: a new person); the next one
	// opens 20 pixels further right and down.
	PeopleWindow* NewWindow(const entry_ref* ref);

	BRect NextFrame() const { return fNextFrame; }
	bool WindowOpened() const { return fWindowOpened; }

private:
	void _Broadcast(uint32 what);
	// Creates the window unless the one the messenger points at still
	// exists. Runs in the application's thread only, so needs no lock.
	void _ShowOnce(BMessenger* window, BWindow* (*create)());

	bool fWindowOpened = false;
	BRect fNextFrame;
	BMessenger fPreferencesWindow;
	BMessenger fAboutWindow;
};
