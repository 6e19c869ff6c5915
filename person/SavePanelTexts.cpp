/*
 * Fills a FilePanelTexts for the save panel, looking up each text set here by its English key.
 */
#include "person/SavePanelTexts.h"

#include "prefs/Preferences.h"

namespace {

std::string
Text(const char* key)
{
	// Without a preferences object the key itself is the text, so the cancel button would still
	// read "Cancel".
	return gPrefs != nullptr ? gPrefs->GetText(key, false) : key;
}

} // namespace

FilePanelTexts
SavePanelTexts::FromLanguage()
{
	FilePanelTexts texts;
	texts.title = Text("Save Panel");
	texts.parentFolder = Text("Parent Folder");
	texts.nameLabel = Text("File Name");
	texts.cancel = Text("Cancel");
	texts.save = Text("Save Panel Save");
	texts.ok = Text("OK");
	texts.replace = Text("Replace");
	texts.noName = Text("No File Name");
	texts.nameWithSlash = Text("Name With Slash");
	texts.unusableName = Text("Unusable File Name");
	texts.nameIsFolder = Text("Name Is Folder");
	texts.alreadyExists = Text("Already Exists");
	texts.unusableFolder = Text("Unusable Folder");
	return texts;
}
