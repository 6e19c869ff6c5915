/*
 * Warns about a person file that lost contact fields: ShowFor examines the file, Text words the
 * result, and an empty text means no alert.
 */
#include "person/ContactLossAlert.h"

#include <interface/Alert.h>

#include "prefs/Preferences.h"
#include "prefs/TextTemplate.h"

namespace {

const char*
Lookup(const char* key, bool attributeName = false)
{
	// Without preferences the key itself serves as the text.
	return gPrefs != nullptr ? gPrefs->GetText(key, attributeName) : key;
}

} // namespace

std::string
ContactLossAlert::Text(const std::string& fileName, const ContactCheck& check)
{
	switch (check.loss) {
	case ContactLoss::kNone:
		return std::string();
	case ContactLoss::kNoFields:
		return FormatTemplate(Lookup("No Contact Fields"), fileName.c_str());
	case ContactLoss::kMissingCompanion:
		break;
	}
	std::string text = FormatTemplate(Lookup("Missing Companion"), fileName.c_str());
	// A blank precedes the first field and a comma each later one, giving " A, B." at the end.
	const char* separator = " ";
	for (int32 field : check.lostFields) {
		text += separator;
		text += Lookup(kPersonAttributes[field], true);
		separator = ", ";
	}
	return text + ".";
}

bool
ContactLossAlert::ShowFor(const std::string& path)
{
	// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
	std::string text = Text(path.substr(path.rfind('/') + 1), ContactHealth::Examine(path));
	if (text.empty())
		return false;
	BAlert* alert = new BAlert(
	    "", text.c_str(), Lookup("OK"), nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	alert->Go(nullptr);
	return true;
}
