// Fails the current test when code run under a guard allocates or frees on the heap.
// Only the thread that created the guard is watched, so audio-path code is rendered on the
// test's own thread. Under a sanitizer build the guard counts nothing (the sanitizer owns
// operator new there).
#pragma once

#include <cstddef>

namespace vorda::test
{
class AllocationGuard
{
public:
    AllocationGuard() noexcept;
    ~AllocationGuard();

    // Heap operations seen on this thread since the guard was made.
    std::size_t allocations() const noexcept;
    std::size_t deallocations() const noexcept;

    // Stops counting and reports nothing at destruction.
    void dismiss() noexcept;

    // False when the build cannot observe allocations (sanitizer builds).
    static bool isActive() noexcept;

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

private:
    std::size_t allocationsAtStart;
    std::size_t deallocationsAtStart;
    bool dismissed = false;
};
} // namespace vorda::test

// Runs the statement and fails the test if it touched the heap.
#define EXPECT_NO_HEAP_USE(statement)                                                                                  \
    do                                                                                                                 \
    {                                                                                                                  \
        ::vorda::test::AllocationGuard vordaAllocationGuard_;                                                          \
        statement;                                                                                                     \
    } while (false)
