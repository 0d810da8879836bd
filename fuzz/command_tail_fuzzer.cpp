// Fuzzes commandTail: the input is the joined command tail.
#include "fuzz_checks.h"
#include "fuzz_main.h"

namespace {
std::string check(const std::uint8_t* data, std::size_t size) {
  return boxel::fuzz::checkCommandTail(std::string_view(reinterpret_cast<const char*>(data), size));
}
}  // namespace

BOXEL_FUZZ_TARGET(check)
