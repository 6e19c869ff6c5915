/*
 * Counts the heap memory in use by replacing the global new and delete, so a test can ask how far
 * it rose. Allocations and frees update two shared counters, and an AllocationPeak object measures
 * the peak from the moment it is made. Under the address or thread sanitizer the operators are
 * left alone and Available returns false.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZEM_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZEM_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef ZEM_COUNT_ALLOCATIONS
#define ZEM_COUNT_ALLOCATIONS 1
#endif

namespace {

// Bytes asked for by callers, without the headers.
std::atomic<size_t> sInUse { 0 };
std::atomic<size_t> sPeak { 0 };

} // namespace

#if ZEM_COUNT_ALLOCATIONS

namespace {

// Each block carries its size in front, so a delete knows what it frees.
constexpr size_t kHeader = alignof(std::max_align_t);

void*
Allocate(size_t size)
{
	// The header is as long as the strictest basic alignment, so the pointer after it is still
	// aligned for ordinary types.
	void* block = std::malloc(size + kHeader);
	if (block == nullptr)
		throw std::bad_alloc();
	*static_cast<size_t*>(block) = size;
	size_t now = sInUse.fetch_add(size, std::memory_order_relaxed) + size;
	size_t peak = sPeak.load(std::memory_order_relaxed);
	// A failed exchange loads the current peak, so the loop ends once this thread has stored its
	// value or another has stored one at least as high.
	while (now > peak && !sPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) { }
	return static_cast<char*>(block) + kHeader;
}

void
Free(void* pointer)
{
	if (pointer == nullptr)
		return;
	void* block = static_cast<char*>(pointer) - kHeader;
	sInUse.fetch_sub(*static_cast<size_t*>(block), std::memory_order_relaxed);
	std::free(block);
}

} // namespace

void*
operator new(size_t size)
{
	return Allocate(size);
}

void*
operator new[](size_t size)
{
	return Allocate(size);
}

void
operator delete(void* pointer) noexcept
{
	Free(pointer);
}

void
operator delete[](void* pointer) noexcept
{
	Free(pointer);
}

// The size passed in is not needed, as the header has it.
void
operator delete(void* pointer, size_t) noexcept
{
	Free(pointer);
}

void
operator delete[](void* pointer, size_t) noexcept
{
	Free(pointer);
}

#endif

namespace harden {

AllocationPeak::AllocationPeak()
    : fStart(sInUse.load())
{
	// The peak is shared, so making a second object restarts it for the first one too.
	sPeak.store(fStart);
}

size_t
AllocationPeak::Peak() const
{
	size_t peak = sPeak.load();
	// In use 1000 at the start and 1500 at the peak gives 500. A peak below the start gives 0
	// instead of wrapping around.
	return peak > fStart ? peak - fStart : 0;
}

bool
AllocationPeak::Available()
{
	return ZEM_COUNT_ALLOCATIONS != 0;
}

} // namespace harden
