// The alert a person window shows when its file lost contact fields: a
// copy without any (it names the file and says which ways of copying keep
// them), or one whose companion record stayed behind (it names the fields
// whose values went missing). The window opens with what the file has
// either way, so nothing is hidden.
#pragma once

#include <string>

#include "find/ContactHealth.h"

class ContactLossAlert {
public:
	// The text for the file's loss; empty when it lost nothing.
	static std::string Text(const std::string& fileName, const ContactCheck& check);
	// Examines the file and, when it lost fields, shows the alert without
	// waiting for it. True when an alert was shown.
	static bool ShowFor(const std::string& path);
};
