// The preferences window: a fixed-size window holding a PrefView. OK
// copies the choices into gPrefs, reloads the language, asks the
// application to have every window re-translate and closes; Cancel and
// the close box close without changing anything. It never re-translates
// itself, and saving the settings is left to the windows that apply them.
#pragma once

#include <interface/Window.h>

class PrefWindow : public BWindow {
public:
	PrefWindow();

	void MessageReceived(BMessage* message) override;
	// Escape that nothing else took is Cancel.
	void UnhandledKeyDown(const char* bytes, int32 numBytes) override;

private:
	void _Apply();
};
