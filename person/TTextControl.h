// A person's field: a labelled one-line text control that remembers the
// text last loaded or saved, so it can tell whether the user changed it and
// put it back. It limits what the user types and sets the label area to the
// same width for every field. It knows nothing of files or attributes.
#pragma once

#include <string>

#include <interface/TextControl.h>

class TTextControl : public BTextControl {
public:
	// The control reports every user edit with modificationWhat and Enter
	// with invocationWhat; both messages carry no fields.
	TTextControl(BRect frame, const char* label, int32 maxBytes, const char* text,
	    uint32 modificationWhat, uint32 invocationWhat);
	~TTextControl() override;

	void AttachedToWindow() override;

	// The current text becomes the saved text.
	void Update();
	// The saved text changed elsewhere; what the user typed stays shown.
	void SetOriginal(const char* text) { fOriginal = text != nullptr ? text : ""; }
	// Puts the saved text back, only when the text differs from it, so an
	// unchanged field keeps its selection.
	void Revert();
	// The text differs from the saved text.
	bool Changed() const;

	const char* Original() const { return fOriginal.c_str(); }
	int32 MaxBytes() const { return fMaxBytes; }

private:
	std::string fOriginal;
	int32 fMaxBytes;
};
