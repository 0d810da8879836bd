#pragma once
// The one libFuzzer entry of a target: runs its check and aborts, with the reason on standard
// error, when the check complains.

#include <cstdio>
#include <cstdlib>
#include <string>

#define BOXEL_FUZZ_TARGET(check)                                                      \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
    const std::string problem = check(data, size);                                    \
    if (!problem.empty()) {                                                           \
      std::fprintf(stderr, "fuzz check failed: %s\n", problem.c_str());               \
      std::abort();                                                                   \
    }                                                                                 \
    return 0;                                                                         \
  }
