// Where the X library keeps its compiled Compose table. Without a cache it
// parses the whole table (half a megabyte of text, one locked getc at a
// time once threads exist) on every start before the first window can
// show; with one it reads a small file it wrote the time before. The table
// itself stays the user's: the library checks the cache against the
// table's name and change time and rebuilds it when the table changed or
// the cache is a day old. The library keeps no cache for root.
//
// It does not open anything of X itself; it only names the folder before
// the library starts.
#pragma once

#include <string>

class ComposeCache {
public:
	// Makes the folder below the user's cache folder and names it in
	// XCOMPOSECACHE, unless the user named one already. Call before the
	// display library starts. False when no folder could be made; the
	// library then parses the table as before.
	static bool Prepare();

	// The folder used when the user names none; empty without a cache folder.
	static std::string DefaultFolder();
};
