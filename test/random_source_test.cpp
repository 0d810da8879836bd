/*
 * Checks the generator's exact output, its seeding and the float helpers it depends on. Each
 * generated value is a 24-bit integer over 2^24, which a float holds exactly, so every comparison
 * is bit for bit. The tests fix the start state, how seeding replaces the state while keeping its
 * low byte, the nearest-float rule for seconds since midnight, and rounding that sends halves to
 * the even neighbour.
 */
#include "pattern/random_source.h"

#include <gtest/gtest.h>

#include "app/options.h"

namespace boxel {
namespace {

TEST(RandomSource, FirstValuesFromTheStartState) {
  RandomSource random;
  EXPECT_EQ(random.nextRandom(), 11837123.0f / 16777216.0f);
  EXPECT_EQ(random.nextRandom(), 8949370.0f / 16777216.0f);
  EXPECT_EQ(random.nextRandom(), 9722709.0f / 16777216.0f);
}

TEST(RandomSource, SeedingMixesBytesFourToSevenOfTheDouble) {
  struct Case {
    double seed;
    std::uint32_t state;
    std::uint32_t next;
  };
  for (const Case& c : {Case{43200.0, 5825792, 9236419}, Case{0.0, 0, 12820163}}) {
    RandomSource random;
    random.seedRandom(c.seed);
    EXPECT_EQ(random.state(), c.state) << c.seed;
    EXPECT_EQ(random.nextRandom(), static_cast<float>(c.next) / 16777216.0f) << c.seed;
  }
}

// Seeding replaces the upper bits but leaves the low eight: 0x1234AB seeded with 0.0 keeps only
// 0xAB.
TEST(RandomSource, SeedingKeepsTheLowByte) {
  RandomSource random;
  random.setState(0x1234AB);
  random.seedRandom(0.0);
  EXPECT_EQ(random.state(), 0xABu);
}

TEST(RandomSource, SecondsSinceMidnightIsTheNearestSingle) {
  EXPECT_EQ(secondsSinceMidnight({12, 0, 0, 0}), 43200.0f);
  // 86399.99 seconds has no exact float; 86399.9921875 is the nearest single.
  EXPECT_EQ(secondsSinceMidnight({23, 59, 59, 99}), 86399.9921875f);
  EXPECT_EQ(secondsSinceMidnight({0, 0, 0, 0}), 0.0f);
  EXPECT_EQ(secondsSinceMidnight({0, 0, 0, 1}), 0.01f);
  // Every hundredth of a day: the result is the single closest to N/100.
  for (int n = 0; n < 8640000; n += 997) {
    // n counts hundredths of a day and is split into hours, minutes, seconds and hundredths; a
    // step of 997 samples about 8,700 of the 8.64 million.
    const float f = secondsSinceMidnight({n / 360000, n / 6000 % 60, n / 100 % 60, n % 100});
    const double exact = n / 100.0;
    // Nearest means neither neighbouring float, one step up or one step down, lies closer to the
    // exact value.
    EXPECT_LE(std::fabs(f - exact), std::fabs(std::nextafter(f, 1e9f) - exact)) << n;
    EXPECT_LE(std::fabs(f - exact), std::fabs(std::nextafter(f, -1.0f) - exact)) << n;
  }
}

TEST(RandomSource, RoundingHalvesGoToEven) {
  struct Case {
    double x;
    int expected;
  };
  // Ties go to the even neighbour: 110.5 gives 110 but 97.5 gives 98, and -0.5 gives 0.
  for (const Case& c : {Case{110.5, 110}, Case{97.5, 98}, Case{31.5, 32}, Case{-0.5, 0}, Case{-1.0, -1},
                        Case{220.5, 220}, Case{0.49999997, 0}}) {
    EXPECT_EQ(roundToInt(c.x), c.expected) << c.x;
  }
  // floorToInt rounds down, not toward zero, so -0.5 gives -1.
  EXPECT_EQ(floorToInt(-0.5), -1.0);
  EXPECT_EQ(floorToInt(2.0), 2.0);
}

}  // namespace
}  // namespace boxel
