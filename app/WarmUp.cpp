#include "app/WarmUp.h"

#include <interface/Font.h>
#include <interface/Screen.h>

void
WarmUp::Run()
{
	static_cast<void>(be_plain_font->Blocks());
	static_cast<void>(be_bold_font->Blocks());
	static_cast<void>(BScreen().IndexForColor(0, 0, 0));
}
