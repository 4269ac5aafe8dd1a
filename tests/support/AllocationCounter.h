#pragma once

// Counts the heap allocations made on one thread. The test binary replaces the global
// operator new (all its forms) with one that counts, on the calling thread only, while
// a counter is alive there; other threads are never counted.
//
//     testsupport::AllocationCounter counter;
//     renderManyBlocks();
//     EXPECT_EQ (counter.count(), 0);
namespace testsupport
{
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    // Allocations on this thread since this counter was made.
    long count() const noexcept;

private:
    long startCount;
    bool wasCounting;
};
} // namespace testsupport
