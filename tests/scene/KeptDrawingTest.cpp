// The game played by the bot through menus, landings, effects, losses and reloads, drawn by a list that keeps
// items and by one that draws everything afresh, built in step: every frame's vertices must be the same.
#include <gtest/gtest.h>

#include <cstddef>
#include <nlohmann/json.hpp>

#include "engine/render/DrawList.hpp"
#include "scene/Bot.hpp"
#include "support/GameHostFixture.hpp"

namespace qvr::test {
namespace {

class KeptDrawing : public GameHostFixture<nlohmann::json> {};

TEST_F(KeptDrawing, DrawsEveryFrameOfAGameAsAFreshListDoes) {
    HostConfig config;
    config.session.seed = 7;
    config.session.adFill = AdFill::Never;
    Launch(config);
    Bot bot(7, 0.5f);  // misses often enough to lose and reload within the run
    DrawList kept, fresh;
    fresh.keepItems = false;
    const int loadsBefore = E().scene.LoadCount();
    std::size_t keptItems = 0, vertices = 0;
    for (int frame = 0; frame < 2400; ++frame) {
        Host().Frame(kDt, bot.Decide(E()));
        // Now and then another window, as a screenshot of another size would be.
        const int width = frame % 500 == 250 ? 960 : 540, height = frame % 500 == 250 ? 540 : 960;
        kept.Build(E().graphics, E().scene, width, height);
        fresh.Build(E().graphics, E().scene, width, height);
        ASSERT_EQ(kept.Vertices().size(), fresh.Vertices().size()) << "frame " << frame;
        for (std::size_t i = 0; i < kept.Vertices().size(); ++i) {
            const DrawVertex &a = kept.Vertices()[i], &b = fresh.Vertices()[i];
            ASSERT_TRUE(a.x == b.x && a.y == b.y && a.color == b.color && a.u == b.u && a.v == b.v)
                << "frame " << frame << ", vertex " << i;
        }
        keptItems += kept.KeptItems();
        vertices += kept.Vertices().size();
    }
    EXPECT_GT(E().scene.LoadCount(), loadsBefore) << "the run should have reached a reload";
    EXPECT_GT(vertices, 0u);
    // Most items stand still from one frame to the next.
    EXPECT_GT(keptItems, 2400u * 20u);
}

}  // namespace
}  // namespace qvr::test
