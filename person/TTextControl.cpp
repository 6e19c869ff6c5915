#include "person/TTextControl.h"

#include <cstring>

#include <app/Message.h>
#include <interface/TextView.h>

namespace {

// The room left of the text box besides the width of ":".
constexpr float kDividerExtra = 7;

const char*
OrEmpty(const char* text)
{
	return text != nullptr ? text : "";
}

} // namespace

TTextControl::TTextControl(BRect frame, const char* label, int32 maxBytes, const char* text,
    uint32 modificationWhat, uint32 invocationWhat)
    : BTextControl(frame, "", label, OrEmpty(text), new BMessage(invocationWhat),
        B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE)
    , fOriginal(OrEmpty(text))
    , fMaxBytes(maxBytes)
{
	SetModificationMessage(new BMessage(modificationWhat));
}

TTextControl::~TTextControl() = default;

void
TTextControl::AttachedToWindow()
{
	BTextControl::AttachedToWindow();
	TextView()->SetMaxBytes(fMaxBytes - 1);
	// Every field's box starts at the same x whatever its own label, so
	// the divider is measured on ":" alone.
	SetDivider(StringWidth(":") + kDividerExtra);
}

void
TTextControl::Update()
{
	fOriginal = Text();
}

void
TTextControl::Revert()
{
	if (Changed())
		SetText(fOriginal.c_str());
}

bool
TTextControl::Changed() const
{
	return std::strcmp(Text(), fOriginal.c_str()) != 0;
}
