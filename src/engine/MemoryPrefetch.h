// Hints that ask the processor to bring memory into its caches ahead of use. Short audio blocks walk
// many delay rings a few cache lines at a time, too briefly for the processor's own prefetcher to
// learn the walks; a unit that knows where its next block will read and write can ask for those lines
// while the units before it run. Hints only: they change no value and never fault.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorda
{
// Asks for the cache line holding `address`. Written as the instruction itself: GCC 12 at -O2 drops
// __builtin_prefetch in some loops.
inline void prefetchAddress (std::uintptr_t address) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*> (address)));
#else
    __builtin_prefetch (reinterpret_cast<const void*> (address));
#endif
}

// Asks for every cache line of `count` elements from `first`.
template <typename Value> void prefetchElements (const Value* first, std::ptrdiff_t count) noexcept
{
    if (count <= 0)
        return;
    constexpr std::uintptr_t lineBytes = 64;
    const auto end = reinterpret_cast<std::uintptr_t> (first + count);
    for (auto address = reinterpret_cast<std::uintptr_t> (first) & ~(lineBytes - 1); address < end;
         address += lineBytes)
        prefetchAddress (address);
}

// The same over a ring of `size` elements: `count` elements from index `start`, wrapping at the end.
// The start may lie up to one ring length either side of the ring (a position behind or ahead of an
// index, not yet wrapped); anything further out asks for nothing.
template <typename Value> void prefetchRing (const Value* ring, int size, int start, int count) noexcept
{
    if (ring == nullptr || size <= 0 || count <= 0)
        return;
    if (start < 0)
        start += size;
    else if (start >= size)
        start -= size;
    if (start < 0 || start >= size)
        return;
    count = count < size ? count : size;
    const int beforeWrap = size - start < count ? size - start : count;
    prefetchElements (ring + start, beforeWrap);
    prefetchElements (ring, count - beforeWrap);
}
} // namespace vorda
