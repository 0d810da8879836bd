// The distance between names and the names a misspelling is offered.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/near_miss.h"

namespace boxel {
namespace {

TEST(NearMiss, EditDistanceCountsSingleCharacterEdits) {
  struct Case {
    const char* a;
    const char* b;
    int distance;
  };
  for (const Case& c : {
           Case{"", "", 0},
           Case{"", "abc", 3},
           Case{"window", "window", 0},
           Case{"Window", "window", 0},   // letters compared without case
           Case{"windows", "window", 1},  // one taken out
           Case{"widow", "window", 1},    // one put in
           Case{"wimdow", "window", 1},   // one replaced
           Case{"Spcae", "Space", 1},     // two neighbours swapped
           Case{"abcd", "badc", 2},       // two swaps
           Case{"ca", "abc", 3},          // a swapped pair is not edited again
           Case{"kitten", "sitting", 3},
       }) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(editDistance(c.a, c.b), c.distance);
    EXPECT_EQ(editDistance(c.b, c.a), c.distance);
  }
}

TEST(NearMiss, OffersTheNearestNamesOrTheOneAShorteningStandsFor) {
  const std::vector<std::string_view> known = {
      "--window", "--wav", "--scale", "--screenshot", "--screenshot-size", "--fps", "--frames", "--frame-rate", "Esc"};
  struct Case {
    const char* typed;
    std::vector<std::string_view> offered;
  };
  for (const Case& c : {
           Case{"--windw", {"--window"}}, Case{"--fsp", {"--fps"}}, Case{"--frame", {"--frames"}},
           Case{"--framse", {"--frames"}}, Case{"--frmaes", {"--frames"}},  // two edits from a long word
           Case{"--fram", {"--frames", "--frame-rate"}},                    // shortened: both it may mean
           Case{"--fr", {}},                                                // too short to guess
           Case{"--w", {}},                                                 // a short word takes one edit only
           Case{"--screen", {"--screenshot", "--screenshot-size"}},         // shortened: both it may mean
           Case{"--zzzzzz", {}}, Case{"Escape", {"Esc"}},                   // run on past the name
       }) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(nearMisses(c.typed, known), c.offered);
  }
  EXPECT_EQ(alternatives({"A"}), "A");
  EXPECT_EQ(alternatives({"A", "B"}), "A or B");
  EXPECT_EQ(alternatives({"A", "B", "C"}), "A, B or C");
}

}  // namespace
}  // namespace boxel
