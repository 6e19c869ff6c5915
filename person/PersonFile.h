// The fields, type and icons of a Person file, kept in its attributes.
// A field is stored as its text with a NUL, type B_STRING_TYPE; it reads
// back leniently (missing or empty: ""; no NUL: the bytes; another type:
// the bytes as text). Writes are checked: the first failure stops the save
// and comes back, so the caller can keep the person unsaved. The file's
// contents and its other attributes are never touched. It does not own the
// node and knows nothing of windows or labels.
#pragma once

#include <array>
#include <string>

#include "base/PersonFields.h"

class BBitmap;
class BFile;
class BNode;

typedef std::array<std::string, kPersonFieldCount> PersonFieldTexts;

class PersonFile {
public:
	// The node may be null: a new person, whose fields are all empty.
	explicit PersonFile(BNode* node)
	    : fNode(node)
	{ }

	// Always sets text ("" on any failure). B_OK also for a missing
	// attribute, the usual case; other failures are returned for a message.
	status_t ReadField(int32 index, std::string* text) const;
	PersonFieldTexts ReadFields() const;

	status_t WriteField(int32 index, const std::string& text);
	// The fourteen fields in index order, then the large and the mini icon.
	status_t Save(const PersonFieldTexts& texts, const BBitmap* largeIcon, const BBitmap* miniIcon);
	status_t WriteIcons(const BBitmap* largeIcon, const BBitmap* miniIcon);

	// Saves the fourteen fields and both icons to the file that file is
	// open on, all or nothing: after a failure, a crash or a full disk the
	// file holds every old value. The file's contents, mode, owner, other
	// attributes, links and the link it was opened through stay. file is
	// then reopened (read and write) on the saved file; its InitCheck tells
	// if that failed after a good save. B_ENTRY_NOT_FOUND when the path no
	// longer leads to the open file (deleted or replaced meanwhile).
	static status_t SaveAtomically(BFile* file, const PersonFieldTexts& texts,
	    const BBitmap* largeIcon, const BBitmap* miniIcon);
	status_t SetFileType();

	// The name cut to at most 255 bytes, never inside a grapheme cluster,
	// with every "/" made a "-".
	static std::string DefaultFileName(const std::string& name);

private:
	BNode* fNode;
};
