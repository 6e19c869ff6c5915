// Start-up work that needs no screen, done while the screen opens in the
// display server's thread instead of after it: loading the font
// configuration and the face of the plain font, which would otherwise be
// done on first use, in front of the first window's painting. It only
// fills caches the program fills anyway; nothing it does shows. The bold
// face is left alone: a person window never draws it, and it costs half a
// megabyte once open.
#pragma once

class WarmUp {
public:
	// Whether Run may go on while the screen opens. Not under the
	// sanitizers: opening, SDL may fork a D-Bus helper, and their
	// allocators leave a child forked while another thread allocates
	// waiting forever for a lock (the C library's allocator makes the
	// child whole again).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
	static constexpr bool kWhileTheScreenOpens = false;
#else
	static constexpr bool kWhileTheScreenOpens = true;
#endif

	static void Run();
};
