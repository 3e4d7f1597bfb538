// Random ranges: integers never reach the upper bound, floats reach both
// ends of theirs, and one seed gives one sequence.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Random.h"

namespace {

TEST(RandomTest, IntegersStayInTheHalfOpenRangeAndCoverIt) {
    engine::Random random(42);
    std::set<int> seen;
    // With five possible values, the chance of missing one in 2000 draws is negligible, and the
    // fixed seed makes each run the same.
    for (int i = 0; i < 2000; ++i) {
        const int v = random.Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
    EXPECT_EQ(random.Range(5, 5), 5) << "an empty range gives its lower end";
}

TEST(RandomTest, FloatsStayInTheClosedRange) {
    engine::Random random(1);
    for (int i = 0; i < 10000; ++i) {
        // The float arguments select the overload whose upper bound is included, hence LE below.
        const float v = random.Range(0.0f, 360.0f);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 360.0f);
    }
    EXPECT_EQ(random.Range(2.5f, 2.5f), 2.5f);
}

TEST(RandomTest, ASeedFixesTheSequence) {
    engine::Random a(99), b(99);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a.Range(0, 1000000), b.Range(0, 1000000));
    // Until now both generators were in step. The mismatches are counted over 20 draws because
    // different seeds may still agree on a single one.
    b.Seed(98);
    int differ = 0;
    for (int i = 0; i < 20; ++i) differ += a.Range(0, 1000000) != b.Range(0, 1000000);
    EXPECT_GT(differ, 0);
}

}  // namespace
