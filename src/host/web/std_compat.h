#pragma once
// What the C++ library of the browser's toolchain (Debian's emscripten 3.1.6) lacks of C++20 and
// the shared code uses. Included before every source of the browser build; a library that has
// these already is left as it is.

#include <bit>
#include <cstring>
#include <type_traits>
#include <version>

#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) constexpr To
    bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
