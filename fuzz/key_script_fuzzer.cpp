// Fuzzes parseKeyScript: the input is the text of a --keys script.
#include "fuzz_checks.h"
#include "fuzz_main.h"

namespace {
std::string check(const std::uint8_t* data, std::size_t size) {
  return boxel::fuzz::checkKeyScript(std::string(reinterpret_cast<const char*>(data), size));
}
}  // namespace

BOXEL_FUZZ_TARGET(check)
