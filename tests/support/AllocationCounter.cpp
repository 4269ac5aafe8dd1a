/*
 * Replaces every form of the global operator new and delete so that heap allocations on a thread
 * are counted while an AllocationCounter is alive there. Plain forms go through malloc and aligned
 * forms through aligned_alloc, so every delete form simply calls free. A counter takes a snapshot
 * of the thread's running total and counting flag, switches counting on, and restores the flag
 * when it is destroyed; nested counters each report allocations made since their own construction.
 */
#include "AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
// Plain thread-locals with constant initialisers: reading them never allocates.
thread_local bool counting = false;
// Never reset: count() is the difference from a counter's starting snapshot, so one running total
// serves any number of counters on the thread.
thread_local long allocations = 0;

void* allocate (std::size_t size)
{
    if (counting)
        ++allocations;

    // A zero-byte new must still return a distinct non-null pointer, and malloc (0) may return
    // null.
    if (size == 0)
        size = 1;

    for (;;)
    {
        if (void* p = std::malloc (size))
            return p;

        // Standard new contract: the handler may free memory so the loop retries, or it may throw;
        // with no handler the failure becomes bad_alloc.
        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocations;

    // aligned_alloc wants a size that is a whole multiple of the alignment, which is at least a
    // pointer wide: size 20 at alignment 16 rounds up to 32, and size 0 becomes 16.
    const auto align = std::max (sizeof (void*), static_cast<std::size_t> (alignment));
    size = (size + align - 1) / align * align;
    if (size == 0)
        size = align;

    if (void* p = std::aligned_alloc (align, size))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace testsupport
{
AllocationCounter::AllocationCounter() noexcept
    : startCount (allocations), wasCounting (counting)
{
    // Stays on when this counter is nested inside another; the outer counter's flag is the one
    // restored last.
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = wasCounting;
}

long AllocationCounter::count() const noexcept
{
    return allocations - startCount;
}
} // namespace testsupport

//==============================================================================
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn bad_alloc, whether thrown here or by a new handler, into a null
    // return.
    try { return allocate (size); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}

void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}

#if ! defined (__cpp_sized_deallocation)
// <new> declares the sized forms only when the compiler makes sized calls (clang does
// not by default); they are replaced all the same, for code built that does.
void operator delete (void* p, std::size_t) noexcept;
void operator delete[] (void* p, std::size_t) noexcept;
void operator delete (void* p, std::size_t, std::align_val_t) noexcept;
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept;
#endif

// Every new form above uses malloc or aligned_alloc, and memory from either is released with free,
// whatever size or alignment is passed.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
