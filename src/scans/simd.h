// Whether the byte scans use the processor's 16-byte vector instructions.
// Every scan that does has a portable loop beside it, which a build with
// OSTREL_SIMD=OFF uses everywhere, so that the suite tests it.
#pragma once

#if defined(__SSE2__) && !defined(OSTREL_NO_SIMD)
#define OSTREL_SSE2 1
#include <emmintrin.h>
#else
#define OSTREL_SSE2 0
#endif
