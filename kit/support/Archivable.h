// The base of objects that can store themselves in a message. It does not
// instantiate objects from archives; each class has its own archive
// constructor.
#pragma once

#include <support/SupportDefs.h>

class BMessage;

class BArchivable {
public:
	virtual ~BArchivable() = default;

	// Adds the object's fields to the message; the base adds nothing.
	virtual status_t Archive(BMessage* into, bool deep = true) const { return B_OK; }

	// A hook for later extensions; nothing is understood yet.
	virtual status_t Perform(uint32 code, void* argument) { return B_ERROR; }
};
