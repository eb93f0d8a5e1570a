// The angle picker: closed float ranges, merging of sorted excluded ranges, and the uniform draw from
// what the excludes leave of the main range.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "generation/GameUtils.hpp"
#include "support/EngineFixture.hpp"

namespace qvr::test {
namespace {

using Range = GameUtils::FloatRange;

// Only the ends are carried over, so a mismatch in weight goes unseen here. Pairs of floats give
// gtest something it can compare with == and print on failure.
std::vector<std::pair<float, float>> Ends(const std::vector<Range>& ranges) {
    std::vector<std::pair<float, float>> out;
    for (auto& r : ranges) out.emplace_back(r.from, r.to);
    return out;
}

// The message of the error that `fn` raises, or "" when it raises none.
template <class Fn>
std::string ErrorOf(Fn&& fn) {
    // An exception not derived from std::exception passes through, and gtest then reports it as a
    // failure of the calling test.
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(FloatRange, HoldsItsEndsAndWeightAndRefusesABackwardRange) {
    Range r(45, 60);
    EXPECT_EQ(r.from, 45);
    EXPECT_EQ(r.to, 60);
    EXPECT_EQ(r.weight, 15);
    // The check refuses only from > to, so equal ends pass with weight 0. The picker relies on
    // this: an exclude that starts at the main range's end leaves such a gap.
    Range point(30.5f, 30.5f);
    EXPECT_EQ(point.weight, 0) << "a single point is a valid range";

    // The trailing space is part of the message, and the comparison is exact.
    EXPECT_EQ(ErrorOf([] { Range(45, 30); }), "from(45) is greater than to(30) ");
    EXPECT_EQ(ErrorOf([] { Range(2.5f, -1.25f); }), "from(2.5) is greater than to(-1.25) ");
}

TEST(FloatRange, OverlapCountsAnEndOfTheOtherRangeInsideThisOne) {
    struct Case {
        // a0..a1 is the range asked, b0..b1 its argument. The answer depends on which is which:
        // for 50..60 asked about 40..70, neither 40 nor 70 lies within 50..60, so the result is
        // false; swapped, 50 lies within 40..70 and it is true.
        float a0, a1, b0, b1;
        bool overlaps;
    };
    for (const Case& c : std::vector<Case>{
             {50, 60, 40, 70, false},  // the other reaches beyond on both sides: not counted
             {40, 70, 50, 60, true},   // ...but the other way round it is
             {40, 50, 50, 60, true},   // touching at one end
             {50, 60, 40, 50, true},
             {40, 50, 55, 60, false},  // a gap between
             {55, 60, 40, 50, false},
             {40, 55, 50, 60, true},  // partly overlapping
             {45, 60, 45, 60, true},  // the same range
         }) {
        SCOPED_TRACE(Range(c.a0, c.a1).ToString() + " against " + Range(c.b0, c.b1).ToString());
        EXPECT_EQ(Range(c.a0, c.a1).IsOverlaps(Range(c.b0, c.b1)), c.overlaps);
    }
}

TEST(FloatRange, MergeSpansBothAndTextShowsTheEnds) {
    // The smaller start and the larger end win, and the weight follows the new ends: 60 - 40 = 20.
    Range m = Range(50, 60).MergeWith(Range(40, 55));
    EXPECT_EQ(m.from, 40);
    EXPECT_EQ(m.to, 60);
    EXPECT_EQ(m.weight, 20);
    EXPECT_EQ(Range(70, 80).MergeWith(Range(40, 50)).ToString(), "from: 40, to: 80") << "a gap is swallowed";

    EXPECT_EQ(Range(45, 60).ToString(), "from: 45, to: 60");
    EXPECT_EQ(Range(0.5f, 60.25f).ToString(), "from: 0.5, to: 60.25");
    EXPECT_EQ(Range(-15, 0).ToString(), "from: -15, to: 0");
}

TEST(MergeOverlaps, MergesTouchingAndOverlappingNeighboursAndKeepsGaps) {
    using Ends_ = std::vector<std::pair<float, float>>;
    struct Case {
        const char* name;
        std::vector<Range> in;
        Ends_ out;
    };
    // Every input is sorted by start. In "first one covers the rest" the merged end must stay at
    // 100 after 50..60 is taken in; taking over the newer end, 60, would leave 70..80 as a
    // separate range.
    const std::vector<Case> cases{
        {"none", {}, {}},
        {"one", {Range(60, 90)}, {{60, 90}}},
        {"touching chain", {Range(45, 75), Range(75, 105), Range(105, 135)}, {{45, 135}}},
        {"separate", {Range(50, 60), Range(70, 80)}, {{50, 60}, {70, 80}}},
        {"overlap then gap", {Range(50, 60), Range(55, 70), Range(80, 90)}, {{50, 70}, {80, 90}}},
        {"gap then overlap", {Range(50, 60), Range(70, 80), Range(75, 90)}, {{50, 60}, {70, 90}}},
        {"first one covers the rest", {Range(40, 100), Range(50, 60), Range(70, 80)}, {{40, 100}}},
        {"same start", {Range(40, 50), Range(40, 70)}, {{40, 70}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ends(GameUtils::MergeOverlaps(c.in)), c.out);
    }
}

class RandomDegree : public ::testing::Test {
protected:
    // Draws `n` results; fails the test at the first one outside every allowed range.
    std::vector<float> Draw(const Range& main, const std::vector<Range>& excludes, int n = 20000) {
        std::vector<float> out;
        out.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) out.push_back(GameUtils::ranodmDegree(main, excludes));
        return out;
    }
    // Both bounds count, so a value exactly on the border of two neighbouring bins falls in both.
    // The list must not be empty, as its size is the divisor.
    static double Share(const std::vector<float>& xs, float lo, float hi) {
        int in = 0;
        for (float x : xs) in += (x >= lo && x <= hi) ? 1 : 0;
        return static_cast<double>(in) / static_cast<double>(xs.size());
    }
    TestEngine t;  // the shared generator the picker draws from
};

TEST_F(RandomDegree, WithoutExcludesIsUniformOverTheMainRange) {
    auto xs = Draw(Range(45, 135), {});
    double lowest = 1e9, highest = -1e9;
    for (float x : xs) {
        ASSERT_GE(x, 45);
        ASSERT_LE(x, 135);
        lowest = std::min<double>(lowest, x);
        highest = std::max<double>(highest, x);
    }
    // About 20000 * 0.1 / 90 = 22 draws are expected within 0.1 degree of each end, so missing one
    // by chance is next to impossible.
    EXPECT_LT(lowest, 45.1);
    EXPECT_GT(highest, 134.9);
    // Six bins of 15 degrees. One sigma of a share is about 0.0026 at 20000 draws, so 0.015 leaves
    // ample room for chance.
    for (float lo = 45; lo < 135; lo += 15) EXPECT_NEAR(Share(xs, lo, lo + 15), 1.0 / 6, 0.015) << lo;
}

TEST_F(RandomDegree, OneExcludeLeavesTwoGapsDrawnByTheirWidth) {
    auto xs = Draw(Range(45, 135), {Range(60, 90)});
    for (float x : xs) ASSERT_TRUE((x >= 45 && x <= 60) || (x >= 90 && x <= 135)) << x;
    EXPECT_NEAR(Share(xs, 45, 60), 0.25, 0.015) << "15 of the 60 degrees left";
    // Uniform inside the wide gap too: each third of it gets a third of its share.
    for (float lo = 90; lo < 135; lo += 15) EXPECT_NEAR(Share(xs, lo, lo + 15), 0.25, 0.015) << lo;
}

TEST_F(RandomDegree, SeparateExcludesLeaveThreeGaps) {
    auto xs = Draw(Range(45, 135), {Range(50, 60), Range(70, 80)});
    for (float x : xs)
        ASSERT_TRUE((x >= 45 && x <= 50) || (x >= 60 && x <= 70) || (x >= 80 && x <= 135)) << x;
    // The excludes take 20 of the 90 degrees, leaving gaps of 5, 10 and 55. Choosing among the
    // gaps with equal odds would give each a third and fail here.
    EXPECT_NEAR(Share(xs, 45, 50), 5.0 / 70, 0.012);
    EXPECT_NEAR(Share(xs, 60, 70), 10.0 / 70, 0.012);
    EXPECT_NEAR(Share(xs, 80, 135), 55.0 / 70, 0.012);
}

TEST_F(RandomDegree, ExcludesCoveringEverythingGiveTheLowerEnd) {
    for (const auto& excludes : std::vector<std::vector<Range>>{
             {Range(45, 75), Range(75, 105), Range(105, 135)},  // touching ends merge
             {Range(45, 100), Range(90, 135)},                  // overlapping
             {Range(45, 135)},
         }) {
        SCOPED_TRACE(Range(excludes.front().from, excludes.back().to).ToString());
        // Merged, the excludes become 45..135, and both gaps left, 45..45 and 135..135, have
        // weight 0. The result is then fixed rather than random, so exact equality and 50 draws
        // are enough.
        for (float x : Draw(Range(45, 135), excludes, 50)) ASSERT_EQ(x, 45);
    }
}

TEST_F(RandomDegree, AnExcludeAtAnEndLeavesAnEmptyGapThatIsNeverDrawnInPractice) {
    // The gap 45..45 has weight 0 against 75 for 60..135. Drawing it would return 45, which the
    // check below refuses.
    auto xs = Draw(Range(45, 135), {Range(45, 60)}, 5000);
    for (float x : xs) ASSERT_TRUE(x >= 60 && x <= 135) << x;
}

TEST_F(RandomDegree, ExcludesOutsideTheMainRangeOrOutOfOrderRaiseTheRangeError) {
    // The gap before the first exclude runs from the main start to the exclude's start, here 45 to
    // 30, and the range constructor raises the error.
    EXPECT_EQ(ErrorOf([] { GameUtils::ranodmDegree(Range(45, 135), {Range(30, 50)}); }),
              "from(45) is greater than to(30) ");
    // The same at the upper end: the last gap would run from 140 back to 135.
    EXPECT_EQ(ErrorOf([] { GameUtils::ranodmDegree(Range(45, 135), {Range(120, 140)}); }),
              "from(140) is greater than to(135) ");
    // The excludes are not sorted for the caller. The first gap, 45..90, is valid, but the next
    // would run from 100 back to 50.
    EXPECT_EQ(ErrorOf([] {
                  GameUtils::ranodmDegree(Range(45, 135), {Range(90, 100), Range(50, 60)});
              }),
              "from(100) is greater than to(50) ");
}

}  // namespace
}  // namespace qvr::test
