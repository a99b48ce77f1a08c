/*
 * Replaces the program's global operator new and delete with versions built on malloc and free
 * that count calls per thread while a guard is active there. The counters only grow. A guard notes
 * their values when made and reports the difference when destroyed, as a test failure if either is
 * not zero. Direct calls to malloc or free bypass these operators and go uncounted.
 */
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local std::size_t heapAllocations = 0;
thread_local std::size_t heapDeallocations = 0;
// A count, not a flag, so that an inner guard's end leaves an outer one counting.
thread_local int activeGuards = 0;
} // namespace

#ifndef VORDA_NO_ALLOCATION_GUARD

namespace
{
void* countedAllocate (std::size_t size)
{
    // Counted before the attempt, so a failed allocation counts too.
    if (activeGuards > 0)
        ++heapAllocations;

    // malloc (0) may return null, which would look like exhaustion here; new must return a real
    // pointer.
    if (void* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void* countedAllocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (activeGuards > 0)
        ++heapAllocations;

    const auto align = static_cast<std::size_t> (alignment);
    // Rounds up to a multiple of the alignment for aligned_alloc: 100 bytes at 64 give 163 / 64 *
    // 64 = 128. Size 0 stays 0, so one whole alignment unit is requested below.
    const auto rounded = (size + align - 1) / align * align;

    if (void* memory = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return memory;

    throw std::bad_alloc();
}

void countedFree (void* memory) noexcept
{
    if (memory == nullptr)
        return;

    if (activeGuards > 0)
        ++heapDeallocations;

    // free takes blocks from both malloc and aligned_alloc, so every form of delete can end here.
    std::free (memory);
}
} // namespace

void* operator new (std::size_t size)
{
    return countedAllocate (size);
}
void* operator new[] (std::size_t size)
{
    return countedAllocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAllocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAllocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return countedAllocateAligned (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return countedAllocateAligned (size, alignment);
}

void operator delete (void* memory) noexcept
{
    countedFree (memory);
}
void operator delete[] (void* memory) noexcept
{
    countedFree (memory);
}
void operator delete (void* memory, std::size_t) noexcept
{
    countedFree (memory);
}
void operator delete[] (void* memory, std::size_t) noexcept
{
    countedFree (memory);
}
void operator delete (void* memory, std::align_val_t) noexcept
{
    countedFree (memory);
}
void operator delete[] (void* memory, std::align_val_t) noexcept
{
    countedFree (memory);
}
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept
{
    countedFree (memory);
}
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept
{
    countedFree (memory);
}

#endif

namespace vorda::test
{
AllocationGuard::AllocationGuard() noexcept
    : allocationsAtStart (heapAllocations), deallocationsAtStart (heapDeallocations)
{
    ++activeGuards;
}

AllocationGuard::~AllocationGuard()
{
    // dismiss has already lowered activeGuards; lowering it again would leave -1, and the next
    // guard would count nothing.
    if (dismissed)
        return;

    // Lowered before the failure text is built, as that may allocate.
    --activeGuards;

    const auto allocated = heapAllocations - allocationsAtStart;
    const auto freed = heapDeallocations - deallocationsAtStart;

    if (allocated != 0 || freed != 0)
        ADD_FAILURE() << "code under the allocation guard allocated " << allocated << " and freed " << freed
                      << " blocks on the heap";
}

std::size_t AllocationGuard::allocations() const noexcept
{
    return heapAllocations - allocationsAtStart;
}

std::size_t AllocationGuard::deallocations() const noexcept
{
    return heapDeallocations - deallocationsAtStart;
}

void AllocationGuard::dismiss() noexcept
{
    if (!dismissed)
    {
        dismissed = true;
        --activeGuards;
    }
}

bool AllocationGuard::isActive() noexcept
{
#ifdef VORDA_NO_ALLOCATION_GUARD
    return false;
#else
    return true;
#endif
}
} // namespace vorda::test
