// Whether the module may use the processor's SSE2 instructions directly: every build does
// (x86-64, and the 32-bit build, which computes with SSE2). Elsewhere the plain C++ beside each
// use does the same.
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define CORVANE_HAS_SSE2 1
#endif
