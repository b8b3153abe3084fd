// A watch on the process's memory allocation and file access, counted only while armed, and
// only on the thread that armed it.
//
// Allocation: malloc, calloc, realloc, the aligned allocators and operator new are replaced by
// counting versions that hand over to the C library. Under AddressSanitizer, which owns the
// allocator, the sanitizer's own allocation hook counts instead (every malloc and new passes
// through it), so the watch works in both builds.
// Files: the open, fopen, stat and access families are replaced by counting versions that hand
// over to the next definition (the C library's, or the sanitizer's in front of it).
// The binary exports these definitions, so a module loaded with dlopen calls them too.
#pragma once

namespace corvane::watch {

struct Counts {
    long allocations;
    long fileAccesses;
};

void arm();
void disarm();
// What was counted while armed since the last reset.
Counts counts();
void reset();

// How allocations are watched in this build, for the test log.
const char* allocationWatch();

}  // namespace corvane::watch
