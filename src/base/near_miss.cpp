#include "base/near_miss.h"

#include <algorithm>

namespace boxel {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameLetter(char a, char b) { return lowerAscii(a) == lowerAscii(b); }

bool startsWithIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && std::equal(start.begin(), start.end(), text.begin(), sameLetter);
}

// The part of a name that was typed as a word: without the dashes of an option.
std::size_t wordLength(std::string_view name) {
  return name.size() - std::min(name.find_first_not_of('-'), name.size());
}

// Offered names are few: more than this many equally near ones help nobody.
constexpr std::size_t kMostOffered = 3;
constexpr std::size_t kShortWord = 4;    // up to this long, one edit is a slip; longer, two
constexpr std::size_t kLeastPrefix = 3;  // a shortening must keep this many characters

}  // namespace

int editDistance(std::string_view a, std::string_view b) {
  // The usual table of distances from the prefixes of `a` to those of `b`, kept as its last
  // three rows: a swap looks two rows back.
  const std::size_t width = b.size() + 1;
  std::vector<int> beforeLast(width), last(width), current(width);
  for (std::size_t j = 0; j < width; ++j) last[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = static_cast<int>(i);
    for (std::size_t j = 1; j < width; ++j) {
      const int replace = last[j - 1] + (sameLetter(a[i - 1], b[j - 1]) ? 0 : 1);
      int best = std::min({last[j] + 1, current[j - 1] + 1, replace});
      if (i > 1 && j > 1 && sameLetter(a[i - 1], b[j - 2]) && sameLetter(a[i - 2], b[j - 1]))
        best = std::min(best, beforeLast[j - 2] + 1);
      current[j] = best;
    }
    std::swap(beforeLast, last);
    std::swap(last, current);
  }
  return last[b.size()];
}

std::vector<std::string_view> nearMisses(std::string_view typed, const std::vector<std::string_view>& known) {
  const int allowed = wordLength(typed) <= kShortWord ? 1 : 2;
  std::vector<std::string_view> nearest;
  int best = allowed + 1;
  for (std::string_view name : known) {
    const int distance = editDistance(typed, name);
    if (distance > allowed || distance > best) continue;
    if (distance < best) nearest.clear();
    best = distance;
    nearest.push_back(name);
  }
  if (!nearest.empty()) {
    if (nearest.size() > kMostOffered) nearest.clear();
    return nearest;
  }
  // A name cut short ("--head") or run on ("Escape").
  if (wordLength(typed) < kLeastPrefix) return {};
  for (std::string_view name : known) {
    if (wordLength(name) < kLeastPrefix) continue;
    if (startsWithIgnoringCase(name, typed) || startsWithIgnoringCase(typed, name)) nearest.push_back(name);
  }
  if (nearest.size() > kMostOffered) nearest.clear();
  return nearest;
}

std::string alternatives(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace boxel
