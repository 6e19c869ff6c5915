/*
 * Asks the plain font for its blocks and drops the answer; the loading this causes is what counts.
 */
#include "app/WarmUp.h"

#include <interface/Font.h>

void
WarmUp::Run()
{
	static_cast<void>(be_plain_font->Blocks());
}
