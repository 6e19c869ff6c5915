// Whether a Person file still holds its fields. A copy made without its
// extended attributes (plain cp, zip, most cloud folders) has none left; a
// copy of the file alone (cp -a without its hidden companion file) keeps
// the link to a companion record that is not there, and with it loses the
// values the filesystem had no room for. This type only looks; telling the
// user is the windows' job.
#pragma once

#include <string>
#include <vector>

#include "find/Contact.h"

struct ContactCheck {
	ContactLoss loss = ContactLoss::kNone;
	// For kMissingCompanion: the fields the file does not carry itself,
	// in index order; their values stayed behind with the companion.
	std::vector<int32> lostFields;
};

class ContactHealth {
public:
	static ContactCheck Examine(const std::string& path);
	// The empty regular files directly in folder that lost their fields,
	// each with its loss; hidden files and companion files are left out.
	// Never follows links. A folder that cannot be read gives none.
	static std::vector<Contact> ExamineFolder(const std::string& folder);
};
