// The texts of the file panel and its questions, English unless the
// program gives its own (its interface language). Each "%s" of a template
// takes the next value, in order; nothing else in a template is special,
// so a translated text can never read past its values.
#pragma once

#include <initializer_list>
#include <string>

struct FilePanelTexts {
	std::string title = "Save";
	std::string openTitle = "Open";
	std::string parentFolder = "Parent folder";
	std::string nameLabel = "Name:";
	std::string cancel = "Cancel";
	std::string save = "Save";
	std::string open = "Open";
	std::string ok = "OK";
	std::string replace = "Replace";
	std::string noName = "Please type a name for the file.";
	// The name.
	std::string nameWithSlash
	    = "The name \"%s\" cannot be used: a file name must not contain \"/\".";
	std::string unusableName = "The name \"%s\" cannot be used for a file.";
	std::string nameIsFolder = "\"%s\" is a folder. Please choose another name.";
	std::string alreadyExists = "A file named \"%s\" already exists. Do you want to replace it?";
	// The folder and why.
	std::string unusableFolder = "The folder \"%s\" cannot be used: %s.";

	static std::string Fill(const std::string& text, std::initializer_list<std::string> values);
};
