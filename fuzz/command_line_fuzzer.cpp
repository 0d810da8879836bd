// Fuzzes parseCommandLine: the input is the argument list, arguments separated by NUL.
#include "fuzz_checks.h"
#include "fuzz_main.h"

namespace {
std::string check(const std::uint8_t* data, std::size_t size) {
  return boxel::fuzz::checkCommandLine(boxel::fuzz::argumentsOf(data, size));
}
}  // namespace

BOXEL_FUZZ_TARGET(check)
