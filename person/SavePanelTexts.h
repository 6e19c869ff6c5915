// The save panel's texts in the interface language. A language file that
// lacks one of its keys shows the built-in English text for it.
#pragma once

#include <interface/FilePanelTexts.h>

class SavePanelTexts {
public:
	static FilePanelTexts FromLanguage();
};
