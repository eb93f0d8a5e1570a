// The palettes: background bands by score, and a planet's random look with the colours and patterns of
// the planets before it left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/Random.hpp"
#include "generation/GameColors.hpp"
#include "scene/GameStatics.hpp"
#include "support/EngineFixture.hpp"

namespace qvr::test {
namespace {

// Checks the background colour pair chosen for a score, and the random colour and pattern given to
// a planet. The band tests call the lookup directly with scores on both sides of each boundary.
// The planet tests share a fixture that points a static pattern list at six sprites, then turn
// each drawn colour or pattern back into its table index so that draws can be counted. Exclusion
// lists are passed by pointer and shortened by the call, so each round builds new ones. This
// helper only formats a colour for failure messages.
std::string Name(Color c) {
    std::string out;
    for (float v : {c.r, c.g, c.b, c.a}) {
        out += out.empty() ? '(' : ' ';
        out += std::to_string(v);
    }
    return out + ")";
}

TEST(BackgroundBands, EachScoreGetsTheBandItHasReached) {
    using G = GameColors;
    struct Case {
        int32_t score;
        // An empty optional means that no band is expected, which is the case for the negative
        // scores.
        std::optional<std::pair<Color, Color>> band;  // top, bottom
    };
    // The scores come in pairs around each step, so 99 still expects the first band and 100 the
    // second. The smallest int is written as a subtraction because 2147483648 does not fit an int
    // literal.
    for (const Case& c : std::vector<Case>{
             {0, {{G::gradient2, G::gradient1}}},
             {99, {{G::gradient2, G::gradient1}}},
             {100, {{G::gradient3, G::gradient2}}},
             {199, {{G::gradient3, G::gradient2}}},
             {200, {{G::gradient4, G::gradient3}}},
             {299, {{G::gradient4, G::gradient3}}},
             {300, {{G::gradient5, G::gradient4}}},
             {5000, {{G::gradient5, G::gradient4}}},
             {2147483647, {{G::gradient5, G::gradient4}}},
             {-1, std::nullopt},
             {-2147483647 - 1, std::nullopt},
         }) {
        SCOPED_TRACE("score " + std::to_string(c.score));
        auto band = GameColors::getCurrentBgColor(c.score);
        ASSERT_EQ(band.has_value(), c.band.has_value());
        // The assertion above has already matched presence on both sides, so an empty band here is
        // the expected result and must not be dereferenced.
        if (!band) continue;
        EXPECT_TRUE(band->topColor == c.band->first) << Name(band->topColor);
        EXPECT_TRUE(band->botColor == c.band->second) << Name(band->botColor);
        EXPECT_LE(band->fromScore, c.score);
    }
}

TEST(BackgroundBands, ColoursAreTheTableValues) {
    // Spot checks against the table, so a slipped digit in a constant shows.
    EXPECT_TRUE(GameColors::gradient1 == Color(0.278f, 0.157f, 0.337f, 1));
    EXPECT_TRUE(GameColors::gradient5 == Color(0.008f, 0.016f, 0.075f, 1));
    auto colors = GameColors::PlanetAvailableColors();
    ASSERT_EQ(colors.size(), 10u);
    EXPECT_TRUE(colors[0] == Color(0.957f, 0.91f, 0.863f, 1));
    EXPECT_TRUE(colors[1] == GameColors::PlanetColor2);
    EXPECT_TRUE(colors[9] == Color(0, 0.827f, 1, 1));
    // The colours have to differ from each other because ColorIndex returns the first match; a
    // repeated colour would be counted under the earlier index.
    for (size_t i = 0; i < colors.size(); ++i) {
        EXPECT_EQ(colors[i].a, 1) << i;
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(colors[i] == colors[j]) << i << " repeats " << j;
    }
}

class PlanetLook : public ::testing::Test {
protected:
    void SetUp() override {
        for (char name = 'a'; name < 'g'; ++name)
            patterns.push_back(std::make_shared<Sprite>(Sprite{{name}, {}}));
        // The static keeps the address of this fixture's member, so it is valid only while the
        // fixture lives.
        GameColors::AvailablePlanetPatterns = &patterns;
    }
    void TearDown() override { ResetGameStatics(); }

    // A colour missing from the table gives -1, which the counting maps then show as an entry of
    // its own.
    static int ColorIndex(Color c) {
        auto all = GameColors::PlanetAvailableColors();
        auto it = std::find(all.begin(), all.end(), c);
        return it == all.end() ? -1 : static_cast<int>(it - all.begin());
    }
    int PatternIndex(const SpritePtr& p) const {
        // Comparing shared pointers compares addresses, so an equal copy of a sprite is not found.
        auto it = std::find(patterns.begin(), patterns.end(), p);
        return it == patterns.end() ? -1 : static_cast<int>(it - patterns.begin());
    }

    TestEngine t;
    std::vector<SpritePtr> patterns;
};

TEST_F(PlanetLook, WithoutExclusionsEveryColourAndPatternComesUpEvenly) {
    constexpr int kDraws = 12000;
    std::map<int, int> colors, shapes;
    for (int i = 0; i < kDraws; ++i) {
        PlanetDrawingInfo info = GameColors::GetRandomPlanetDrawingInfo();
        ++colors[ColorIndex(info.GetColor())];
        ++shapes[PatternIndex(info.Pattern)];
    }
    // The size is checked first because the loop below visits only indexes that were drawn; one
    // that never came up would otherwise go unnoticed.
    ASSERT_EQ(colors.size(), 10u);
    EXPECT_EQ(colors.count(-1), 0u);
    // Each colour is expected 1200 times in 12000 draws, and 1020 to 1380 passes. That is over
    // five standard deviations either way, so chance alone hardly ever fails it.
    for (auto& [index, n] : colors) EXPECT_NEAR(n / double(kDraws), 0.1, 0.015) << "colour " << index;
    ASSERT_EQ(shapes.size(), 6u);
    EXPECT_EQ(shapes.count(-1), 0u);
    for (auto& [index, n] : shapes) EXPECT_NEAR(n / double(kDraws), 1.0 / 6, 0.015) << "pattern " << index;
}

TEST_F(PlanetLook, ExcludedColoursAreNeverDrawnAndTheExceptListIsConsumed) {
    constexpr int kDraws = 14000;
    std::map<int, int> seen;
    for (int i = 0; i < kDraws; ++i) {
        // Built anew in each round, since the call empties it and a reused list would exclude
        // nothing the second time.
        std::vector<Color> except{GameColors::PlanetColor1, GameColors::PlanetColor2,
                                  GameColors::PlanetColor3};
        PlanetDrawingInfo info = GameColors::GetRandomPlanetDrawingInfo(&except);
        ASSERT_TRUE(except.empty()) << "each excluded colour is taken out of the caller's list";
        ++seen[ColorIndex(info.GetColor())];
    }
    EXPECT_EQ(seen.count(0) + seen.count(1) + seen.count(2), 0u);
    ASSERT_EQ(seen.size(), 7u);
    // With seven colours left, each is expected 2000 times, give or take 210.
    for (auto& [index, n] : seen) EXPECT_NEAR(n / double(kDraws), 1.0 / 7, 0.015) << "colour " << index;
}

TEST_F(PlanetLook, ExceptEntriesWithoutAMatchStayInTheList) {
    const Color foreign(0.5f, 0.5f, 0.5f, 1);
    // Almost PlanetColor4: equality is exact, so this is not in the table either.
    const Color nearly(1, 0.38f, 0.3840001f, 1);
    std::map<int, int> seen;
    for (int i = 0; i < 2000; ++i) {
        std::vector<Color> except{foreign, GameColors::PlanetColor5, nearly, GameColors::PlanetColor5};
        PlanetDrawingInfo info = GameColors::GetRandomPlanetDrawingInfo(&except);
        ASSERT_EQ(except.size(), 3u) << "one PlanetColor5 matched the one in the table, the other stays";
        // The entries left over keep their relative order: only the first PlanetColor5 is gone
        // from between the two unmatched colours.
        EXPECT_TRUE(except[0] == foreign && except[1] == nearly && except[2] == GameColors::PlanetColor5);
        ++seen[ColorIndex(info.GetColor())];
    }
    EXPECT_EQ(seen.count(4), 0u);
    EXPECT_EQ(seen.size(), 9u) << "PlanetColor4 is still drawn";
}

TEST_F(PlanetLook, PatternsAreExcludedByIdentity) {
    // A copy of pattern 0 that is another object, so it excludes nothing.
    auto lookalike = std::make_shared<Sprite>(*patterns[0]);
    std::map<int, int> seen;
    for (int i = 0; i < 3000; ++i) {
        std::vector<SpritePtr> except{patterns[1], lookalike, patterns[4], patterns[5]};
        // A null colour list excludes no colours, so only the patterns are narrowed here.
        PlanetDrawingInfo info = GameColors::GetRandomPlanetDrawingInfo(nullptr, &except);
        ASSERT_EQ(except.size(), 1u);
        EXPECT_EQ(except[0], lookalike);
        ++seen[PatternIndex(info.Pattern)];
    }
    // Three of the four entries match, which leaves patterns 0, 2 and 3; the lookalike must not
    // remove pattern 0.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen.count(0) && seen.count(2) && seen.count(3));
    EXPECT_EQ(patterns.size(), 6u) << "the configured list is never changed";
}

TEST_F(PlanetLook, EachCallWritesOneCountLineAndDrawsColourThenPattern) {
    const std::regex line(R"(count: (\d+), index: (\d+))");
    for (int excluded = 0; excluded <= 3; ++excluded) {
        SCOPED_TRACE(std::to_string(excluded) + " patterns excluded");
        for (int i = 0; i < 30; ++i) {
            std::vector<SpritePtr> except(patterns.begin(), patterns.begin() + excluded);
            std::vector<Color> exceptColors{GameColors::PlanetColor1};
            // The same draws on a copy of the shared generator: one for the colour, then one for the pattern.
            Random expected = t.engine.random;
            // Cleared in each round so that the single line counted below belongs to this call.
            t.log.Clear();
            PlanetDrawingInfo info = GameColors::GetRandomPlanetDrawingInfo(&exceptColors, &except);

            auto lines = t.log.Lines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, LogLevel::Info);
            std::smatch m;
            ASSERT_TRUE(std::regex_match(lines[0].text, m, line)) << lines[0].text;
            EXPECT_EQ(std::stoi(m[1]), 6 - excluded);
            int index = std::stoi(m[2]);
            // This has to stop the test on failure, because the index is used to subscript the
            // patterns next.
            ASSERT_LT(index, 6 - excluded);
            // The excluded patterns are the first ones, so the logged index counts from after
            // them: with 2 excluded, index 1 is patterns[3].
            EXPECT_EQ(info.Pattern, patterns[static_cast<size_t>(excluded + index)])
                << "the logged index is the drawn one";

            // Nine colours remain once PlanetColor1 is out, and the upper bound is exclusive, so c
            // runs from 0 to 8. Adding 1 skips the removed first entry: c = 8 gives table index 9.
            // This draw must come before the pattern's, or the copied generator falls out of step.
            int c = expected.Range(0, 9);
            int p = expected.Range(0, 6 - excluded);
            EXPECT_TRUE(info.GetColor() == GameColors::PlanetAvailableColors()[static_cast<size_t>(c + 1)]);
            EXPECT_EQ(index, p);
        }
    }
}

TEST_F(PlanetLook, NoPatternLeftIsAnErrorAfterTheCountLine) {
    std::vector<SpritePtr> three(patterns.begin(), patterns.begin() + 3);
    GameColors::AvailablePlanetPatterns = &three;
    // A separate copy, so that shortening it leaves the configured list as it was.
    std::vector<SpritePtr> except = three;
    EXPECT_ANY_THROW(GameColors::GetRandomPlanetDrawingInfo(nullptr, &except));
    // The line is still logged although the call threw, so the count is written before the
    // failure.
    auto infos = t.log.Texts(LogLevel::Info);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0], "count: 0, index: 0");

    GameColors::AvailablePlanetPatterns = nullptr;  // no list configured at all: the same error
    EXPECT_ANY_THROW(GameColors::GetRandomPlanetDrawingInfo());
}

}  // namespace
}  // namespace qvr::test
