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

// Some scans have a 32-byte form too, compiled for AVX2 alone and chosen
// when the processor has it; the 16-byte form stays for one without.
#if OSTREL_SSE2 && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define OSTREL_AVX2 1
#include <immintrin.h>
#else
#define OSTREL_AVX2 0
#endif
