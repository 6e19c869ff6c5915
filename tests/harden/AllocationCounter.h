// The most heap memory in use at once while a piece of code runs, counted
// by this test program's own operator new. Sanitizer builds keep their own
// allocator, so there it counts nothing (Available() is false).
#pragma once

#include <cstddef>

namespace harden {

class AllocationPeak {
public:
	AllocationPeak();
	// Bytes above what was in use at construction.
	size_t Peak() const;
	static bool Available();

private:
	size_t fStart;
};

} // namespace harden
