#pragma once
// What a fuzz target asserts about a reader's result. A failed check aborts, which libFuzzer reports as a
// crash with the input saved, and which fails the replay test in the normal builds.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                  \
  do {                                                                                         \
    if (!(condition)) {                                                                        \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                            \
    }                                                                                          \
  } while (0)
