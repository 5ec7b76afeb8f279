/*
 * Checks the random generator against a reference computed step by step in the test, then its
 * range functions and its unseeded state. The generator is global to the process, so each test
 * that needs a known sequence seeds it first. Two short tests cover the list of profiling timers
 * and the comparison of strings that may be null.
 */
#include "core/Random.h"
#include "core/ProfilingManager.h"
#include "core/Timer.h"
#include "core/util/TextUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(RandomTest, XorShift128FromThePublishedSeedWords)
{
    seedRandom(1);
    // x = 1, y = 362436069, z = 521288629, w = 88675123.
    std::uint32_t x = 1, y = 362436069u, z = 521288629u, w = 88675123u;
    // The first round gives t = 1 ^ 2048 = 2049 and t >> 8 = 8, so the first draw is 88677267.
    for (int i = 0; i < 5; ++i) {
        const std::uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        EXPECT_EQ(randomNext(), w) << "draw " << i;
    }
}

TEST(RandomTest, RangesInBothOrders)
{
    seedRandom(12345);
    bool seen[3] = {};
    for (int i = 0; i < 200; ++i) {
        // Reversed bounds are accepted. Whole numbers include both ends, while floats stay below
        // the upper one.
        const int v = randomIntBetween(5, 3);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 5);
        seen[v - 3] = true;
        const float f = randomFloatBetween(2.0f, 1.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LT(f, 2.0f);
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << "both bounds occur";
}

TEST(RandomTest, EqualBoundsDrawNothing)
{
    seedRandom(99);
    const std::uint32_t expected = [] {
        seedRandom(99);
        return randomNext();
    }();
    // Seeded again because working out the expected value used up a draw.
    seedRandom(99);
    EXPECT_EQ(randomIntBetween(7, 7), 7);
    EXPECT_EQ(randomFloatBetween(1.5f, 1.5f), 1.5f);
    EXPECT_EQ(randomNext(), expected) << "the sequence did not move";
}

TEST(RandomTest, UnseededGeneratorAnswersZero)
{
    // A fresh process: the threadsafe style runs the statement in a newly started binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit code carries both checks: 0 only if both calls return zero.
    EXPECT_EXIT(std::exit(randomNext() == 0 && randomIntBetween(0, 1000) == 0 ? 0 : 1), ::testing::ExitedWithCode(0),
                "");
}

TEST(ProfilingManagerTest, SeventeenNamedTimersWithPhysicsAtTen)
{
    ProfilingManager profiling;
    ASSERT_EQ(profiling.getTimerCount(), 17u);
    EXPECT_EQ(profiling.getTimer(0)->getName(), irr::core::stringw(L"GameplayUpdate"));
    EXPECT_EQ(profiling.getTimer(10)->getName(), irr::core::stringw(L"*Physics"));
    EXPECT_EQ(profiling.getTimer(16)->getName(), irr::core::stringw(L"  EndScene (GPU)"));
    EXPECT_FLOAT_EQ(profiling.getTimer(5)->getInterval(), 0.0167f);
    // Index 16 is the last timer, so 17 is one past the end and gives null.
    EXPECT_EQ(profiling.getTimer(17), nullptr);
}

TEST(StringsEqualTest, NullsAndBytes)
{
    EXPECT_TRUE(stringsEqual(nullptr, nullptr));
    EXPECT_FALSE(stringsEqual("a", nullptr));
    EXPECT_FALSE(stringsEqual(nullptr, "a"));
    EXPECT_TRUE(stringsEqual("abc", "abc"));
    EXPECT_FALSE(stringsEqual("abc", "abC"));
}

} // namespace
