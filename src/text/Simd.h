// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// SSE2 is part of every x86-64 CPU; MSVC says so with _M_X64 (or _M_IX86_FP on 32-bit x86), GCC
// and clang with __SSE2__. Code that has a vector path tests TALLYFERN_SSE2 and has the plain loop
// after it for the bytes left over. Each vector path also names a TALLYFERN_PLAIN_* switch that
// leaves the plain loop alone: bench_textpaths builds each way to show what the path gains.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define TALLYFERN_SSE2 1
#endif
