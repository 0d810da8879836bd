// Fuzzes pageOptions: the input is the browser page's address query.
#include "fuzz_main.h"
#include "page_checks.h"

namespace {
std::string check(const std::uint8_t* data, std::size_t size) {
  return boxel::fuzz::checkPageQuery(std::string(reinterpret_cast<const char*>(data), size));
}
}  // namespace

BOXEL_FUZZ_TARGET(check)
