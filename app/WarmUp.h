// Start-up work that needs no screen, done while the screen opens in the
// display server's thread instead of after it: loading the font
// configuration and the faces of the plain and bold fonts, which would
// otherwise be done on first use, in front of the first window's
// painting. It only fills caches the program fills anyway; nothing it
// does shows.
#pragma once

class WarmUp {
public:
	static void Run();
};
