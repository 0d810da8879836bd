#pragma once
// Names the user probably meant: for a misspelt option or key name, the known names that are
// a slip of the keyboard away from it, so that a message can offer them.

#include <string>
#include <string_view>
#include <vector>

namespace boxel {

// The number of single-character edits that turn `a` into `b`: a character put in, taken out
// or replaced, or two neighbours swapped (each swapped pair counted once). Letters are compared
// without regard to case.
int editDistance(std::string_view a, std::string_view b);

// The known names that `typed` is probably a slip for: those nearest to it, if they are within
// one edit (names of up to four characters besides leading dashes) or two (longer ones);
// failing that, those that `typed` is the start of, or that it starts with (at least three
// characters of the word). At most three are offered.
// Empty when nothing is near enough.
std::vector<std::string_view> nearMisses(std::string_view typed, const std::vector<std::string_view>& known);

// "A", "A or B", "A, B or C": the names as a message offers them.
std::string alternatives(const std::vector<std::string_view>& names);

}  // namespace boxel
