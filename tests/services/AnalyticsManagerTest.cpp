// The analytics façade: which back-end each event form reaches, by readiness and the test build, and the
// first back-end's parameters.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/AnalyticsManager.hpp"
#include "support/SessionFakes.hpp"

namespace qvr {
namespace {

using namespace qvr::test;

// ---- AnalyticsManager -------------------------------------------------------------------------------

TEST_F(AnalyticsManagerTest, FormsReachBackendsByReadinessAndTestFlag) {
    // One entry of each stored kind. 5000000000 does not fit in 32 bits and the text holds a
    // comma, so a cut-off number or a split string would show in the expected lines.
    ParameterMap loose;
    loose.Add("SCORE", int32_t{-3});
    loose.Add("LOOSE_COUNT", int32_t{2});
    loose.Add("SESSION_AVERAGE_FPS", int64_t{5000000000});
    loose.Add("action", std::string("gameOver, noThanks"));
    loose.Add("RATIO", 0.5);
    const ParameterMap empty;

    struct Case {
        const char* name;
        std::function<void()> call;
        std::string toFirst, toSecond;
        const ParameterMap* sameMap;  // the map object the second back-end must receive, if any
    };
    // The single-parameter forms reach the first back-end as a bare name=value and the second as a
    // map of one entry. With a map, the first back-end gets 32-bit numbers widened and the second
    // gets them as stored: SCORE -3 becomes i64:-3 for one and stays i32:-3 for the other. sameMap
    // is null where the caller passed no map to compare.
    const Case cases[] = {
        {"no parameter", [] { AnalyticsManager::LogEvent("AD_REWARDED"); }, "a1.event AD_REWARDED",
         "a2.event AD_REWARDED", nullptr},
        {"text",
         [] { AnalyticsManager::LogEvent("MENU_HOME_TAP_TO_PLAY", "IS_PAUSED", std::string("True")); },
         "a1.event MENU_HOME_TAP_TO_PLAY IS_PAUSED=str:True",
         "a2.event MENU_HOME_TAP_TO_PLAY {IS_PAUSED=str:True}", nullptr},
        {"text literal", [] { AnalyticsManager::LogEvent("BTN_RATE_CLICK", "IS_FROM_HOME", "False"); },
         "a1.event BTN_RATE_CLICK IS_FROM_HOME=str:False", "a2.event BTN_RATE_CLICK {IS_FROM_HOME=str:False}",
         nullptr},
        {"double", [] { AnalyticsManager::LogEvent("D", "V", 2.5); }, "a1.event D V=f64:2.5",
         "a2.event D {V=f64:2.5}", nullptr},
        {"64-bit", [] { AnalyticsManager::LogEvent("L", "V", int64_t{-5000000000}); },
         "a1.event L V=i64:-5000000000", "a2.event L {V=i64:-5000000000}", nullptr},
        {"32-bit", [] { AnalyticsManager::LogEvent("ON__COLLISION", "GAINED_SCORE", int32_t{-7}); },
         "a1.event ON__COLLISION GAINED_SCORE=i32:-7", "a2.event ON__COLLISION {GAINED_SCORE=i32:-7}",
         nullptr},
        {"map", [&] { AnalyticsManager::LogEvent("LOOSE", loose); },
         "a1.event LOOSE [SCORE=i64:-3,LOOSE_COUNT=i64:2,SESSION_AVERAGE_FPS=i64:5000000000,"
         "action=str:gameOver, noThanks,RATIO=f64:0.5]",
         "a2.event LOOSE {SCORE=i32:-3,LOOSE_COUNT=i32:2,SESSION_AVERAGE_FPS=i64:5000000000,"
         "action=str:gameOver, noThanks,RATIO=f64:0.5}",
         &loose},
        {"empty map", [&] { AnalyticsManager::LogEvent("TEN_SCORE", empty); }, "a1.event TEN_SCORE []",
         "a2.event TEN_SCORE {}", &empty},
    };

    enum class Mode { Ready, NotReady, TestBuild };
    for (Mode mode : {Mode::Ready, Mode::NotReady, Mode::TestBuild}) {
        const char* modeName = mode == Mode::Ready      ? "ready"
                               : mode == Mode::NotReady ? "not ready"
                                                        : "test build";
        // Set before the engine is made and the scene loaded, so both already run under this
        // mode's flag.
        Flavor::Configure(false, mode == Mode::TestBuild);
        MakeEngine();
        // The test build also loads to readiness, so its empty journal comes from the flag and not
        // from a back-end that was still starting.
        if (mode == Mode::NotReady)
            Load();
        else
            LoadReady();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(modeName) + ", " + c.name);
            // Drops what loading and the previous case left behind. Without the reset of lastMap,
            // a pointer kept from an earlier case could satisfy the check below.
            journal.Clear();
            second.lastMap = nullptr;
            c.call();
            // Ready expects two lines, the first back-end's before the second's; not ready expects
            // the second's alone; the test build expects none. Comparing whole lists checks the
            // order and rules out extra calls.
            Lines expected;
            if (mode == Mode::Ready) expected.push_back(c.toFirst);
            if (mode != Mode::TestBuild) expected.push_back(c.toSecond);
            EXPECT_EQ(journal.All(), expected);
            // Compares addresses, not contents: a copy with equal entries would fail.
            if (c.sameMap && mode != Mode::TestBuild) {
                EXPECT_EQ(second.lastMap, c.sameMap);
            }
        }
    }
    // The same map served all three modes, so an entry added or removed by any of those calls
    // would show here.
    EXPECT_EQ(loose.Count(), 5u) << "the caller's map is left as it was";
}

// The names are deliberately out of alphabetical order, so a container that sorts its keys would
// fail.
TEST(AnalyticsManagerMapParameters, WidensThirtyTwoBitValuesAndKeepsInsertionOrder) {
    ParameterMap map;
    map.Add("z_int", int32_t{-7});
    // The 32-bit extremes must keep value and sign when widened: going through an unsigned type
    // would turn -2147483648 into 2147483648.
    map.Add("a_min", std::numeric_limits<int32_t>::min());
    map.Add("m_max", std::numeric_limits<int32_t>::max());
    map.Add("b_long", int64_t{-9000000000});
    map.Add("y_double", -0.25);
    map.Add("c_text", std::string("pause, restart"));
    map.Add("x_blank", std::string());
    map.Add("z_int", int32_t{8});  // a repeated name is a separate entry, in its place

    auto params = AnalyticsManager::MapParameters(map);
    Lines got;
    // Typed puts the value's type in front, so a number left at 32 bits would read i32 and fail
    // even though its digits match.
    for (auto& p : params) got.push_back(p.name + "=" + Typed(p.value));
    EXPECT_EQ(
        got, (Lines{"z_int=i64:-7", "a_min=i64:-2147483648", "m_max=i64:2147483647", "b_long=i64:-9000000000",
                    "y_double=f64:-0.25", "c_text=str:pause, restart", "x_blank=str:", "z_int=i64:8"}));

    EXPECT_TRUE(AnalyticsManager::MapParameters(ParameterMap{}).empty());
}

}  // namespace
}  // namespace qvr
