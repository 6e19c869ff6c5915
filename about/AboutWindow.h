// The about box: a small fixed window holding an AboutView, titled in the
// interface language current when it opens. The close box quits it; it
// handles no messages of its own.
#pragma once

#include <interface/Window.h>

class AboutWindow : public BWindow {
public:
	AboutWindow();
	~AboutWindow() override;
};
