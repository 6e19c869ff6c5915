// How many more files this process may open. Every person window keeps its
// file open, and saving, the settings, the file panel and the launch socket
// need descriptors of their own; windows are opened only while enough stay
// spare for those. This type only counts; refusing is the caller's job.
#pragma once

#include <support/SupportDefs.h>

class DescriptorBudget {
public:
	// What is kept back for the windows already open.
	static constexpr int32 kSpare = 32;

	// Raises the soft limit to the hard one: the program opens a file for
	// each window and uses no select(), so it may use all it is allowed.
	static void RaiseLimit();
	// Descriptors that can still be opened; very many when the process's
	// open descriptors cannot be counted.
	static int32 Free();
	// Whether one more file can be kept open with kSpare left over.
	static bool CanKeepAnother() { return Free() > kSpare; }
};
