// Asking for memory ahead of its use, in a form the compiler keeps: a
// helper that only calls __builtin_prefetch returns nothing and writes
// nothing, and GCC takes a call to it for one without effect and drops it.
#pragma once

namespace engine::drawing {

[[gnu::always_inline]] inline void prefetch(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
    // A volatile statement is never removed; prefetcht0 reads nothing and
    // cannot fault.
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

} // namespace engine::drawing
