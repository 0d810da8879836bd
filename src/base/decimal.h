#pragma once
// Whole numbers as the command line and the key script write them: the digits 0-9 only, no
// sign, no blanks, nothing after them.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace boxel {

inline bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// nullopt when the text is not such a number or does not fit in 64 bits.
inline std::optional<std::uint64_t> parseUnsigned(std::string_view text) {
  if (!allDigits(text)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace boxel
