#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "platform/headless.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "platform/text.h"

namespace {

TEST(Numbers, DoubleToIntTruncatesTowardZeroAndSaturates) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, int> cases[] = {
        {2.9, 2}, {-2.9, -2}, {-0.5, 0}, {5.9 + 5.9, 11}, {2147483647.9, INT_MAX}, {1e300, INT_MAX},
        {inf, INT_MAX}, {-2147483648.9, INT_MIN}, {-inf, INT_MIN}, {nan, 0},
    };
    for (auto [v, expected] : cases) EXPECT_EQ(DoubleToInt(v), expected) << v;
}

TEST(Numbers, DegreeTrigIsExactAtRightAngles) {
    EXPECT_EQ(SinDegrees(360), 0.0);  // naively sin(2 pi) is about -2.4e-16
    EXPECT_EQ(SinDegrees(180), 0.0);
    EXPECT_EQ(SinDegrees(-90), -1.0);
    EXPECT_EQ(SinDegrees(450), 1.0);
    EXPECT_EQ(CosDegrees(90), 0.0);
    EXPECT_EQ(CosDegrees(-180), -1.0);
    EXPECT_EQ(CosDegrees(720), 1.0);
    EXPECT_NEAR(SinDegrees(36), 0.5877852522924731, 1e-15);
    EXPECT_NEAR(CosDegrees(324), 0.8090169943749475, 1e-15);
    EXPECT_DOUBLE_EQ(ArcTan2Degrees(1, -1), 135.0);
    EXPECT_EQ(SignInt(-7), -1);
    EXPECT_EQ(SignDouble(0.0), 0.0);
}

TEST(Text, CountsAndCutsByCodePointAndConvertsLatin1) {
    EXPECT_EQ(TextLength("Hühnerbrühe"), 11);
    EXPECT_EQ(DropLastChar("Rübe"), "Rüb");
    EXPECT_EQ(DropLastChar("Zoë"), "Zo");
    EXPECT_EQ(DropLastChar("€"), "");
    EXPECT_EQ(DropLastChar(""), "");
    EXPECT_EQ(CharToString(0xFC) + CharToString(0x20AC), "ü€");
    EXPECT_EQ(Latin1ToUtf8("Gr\xFC\xDF"), "Grüß");
    EXPECT_EQ(Utf8ToLatin1("Grüß€"), "Gr\xFC\xDF\xAC");  // low 8 bits
    // A byte that is not UTF-8 reads as its Latin-1 character.
    EXPECT_EQ(TextToCodepoints("a\xFC"), U"aü");
    EXPECT_EQ(TextLength("a\xFC"), 2);
}

std::vector<int> Draws(int seed, int n) {
    SeedRandom(seed);
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(RandomInt(0, 1000000));
    return v;
}

TEST(Random, BoundsAreIncludedOrExcludedAsPromised) {
    headless::ClearRandomQueue();
    SeedRandom(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = RandomInt(3, 1);  // bounds in either order
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 3);
        seen.insert(v);
        int w = RandomInt(INT_MIN, INT_MAX);
        (void)w;
        double d = RandomDouble(0.0, 1.0);
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(RandomInt(5, 5), 5);
    // Next to b the sum a + (b - a) * u rounds up to b about half the time; b is never given.
    const double a = 5.0, b = std::nextafter(5.0, 6.0);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(RandomDouble(a, b), a);
}

TEST(Random, ASeedGivesOneSequenceEverywhere) {
    headless::ClearRandomQueue();
    EXPECT_EQ(Draws(42, 50), Draws(42, 50));
    EXPECT_NE(Draws(42, 50), Draws(43, 50));
    // The algorithm is fixed: these values must not change between builds or machines, or a
    // seed would make a different world.
    EXPECT_EQ(Draws(12345, 4), (std::vector<int>{498623, 100704, 789639, 966233}));
}

TEST(Random, ScriptedResultsComeFirstAndLeaveTheSequenceAlone) {
    headless::ClearRandomQueue();
    std::vector<int> plain = Draws(9, 3);
    SeedRandom(9);
    headless::QueueRandom({2, 0.25});
    EXPECT_EQ(RandomInt(0, 3), 2);
    EXPECT_EQ(RandomDouble(0, 1), 0.25);
    std::vector<int> after;
    for (int i = 0; i < 3; ++i) after.push_back(RandomInt(0, 1000000));
    EXPECT_EQ(after, plain);
}

}  // namespace
