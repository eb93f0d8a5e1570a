// The remote settings: what the service holds at creation (the copy it kept, or its last fetch), else the
// defaults, until a fetch completes; what a completion stores (0 never), and completions that arrive after
// their instance is gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/LocalRemoteConfig.hpp"
#include "services/RemoteConfigManager.hpp"
#include "support/EngineFixture.hpp"

namespace qvr::test {
namespace {

// A service whose fetches complete when the test says so, on a worker thread. Each fetch takes the
// handlers subscribed when it starts, as a fetch already on its way would.
class ScriptedRemoteConfig : public RemoteConfigService {
public:
    int SubscribeFetchCompleted(Function<void()> handler) override {
        // Ids start at 1 and are not reused, so a late Unsubscribe cannot hit a newer handler.
        handlers_[next_] = std::move(handler);
        return next_++;
    }
    void Unsubscribe(int id) override { handlers_.erase(id); }
    void FetchAsync() override {
        // Copies the handlers, so a later Unsubscribe, which erases from handlers_ only, leaves
        // them in the started fetch. The test with a destroyed instance depends on this.
        std::vector<std::function<void()>> taken;
        for (auto& [id, h] : handlers_) taken.push_back(h);
        fetches_.push_back(std::move(taken));
    }
    int GetInt(const std::string& key, int defaultValue) const override {
        // A missing key gives the caller's default, while a key stored as 0 gives 0. The tests
        // rely on that difference.
        auto it = values.find(key);
        return it == values.end() ? defaultValue : it->second;
    }

    // Completes fetch number `index` (0 = the first one started).
    void Complete(size_t index) {
        // A fatal assertion returns from this function only, which therefore must return void; the
        // calling test carries on.
        ASSERT_LT(index, fetches_.size()) << "no such fetch was started";
        // The handlers run on another thread, but the join below waits for them, so a test can
        // read the results straight after without locking.
        std::thread worker([this, index] {
            for (auto& h : fetches_[index]) h();
        });
        worker.join();
    }
    // With no fetch started, the subtraction wraps to the largest size_t and the check in Complete
    // reports it.
    void CompleteLatest() { Complete(fetches_.size() - 1); }
    size_t Fetches() const { return fetches_.size(); }
    size_t Subscribers() const { return handlers_.size(); }

    std::map<std::string, int> values;

private:
    std::map<int, std::function<void()>> handlers_;
    std::vector<std::vector<std::function<void()>>> fetches_;
    int next_ = 1;
};

// The field order is the one Read fills and the braced expectations use: gift, start, max,
// increase.
struct Settings {
    int32_t gift, start, max, increase;
    bool operator==(const Settings&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Settings& s) {
    return out << "{" << s.gift << ", " << s.start << ", " << s.max << ", " << s.increase << "}";
}
// Written out here instead of read from the manager, so a changed default there makes these tests
// fail until this line is changed too.
const Settings kDefaults{25, 120, 222, 3};

class RemoteConfigManagerTest : public ::testing::Test {
protected:
    // The manager fetches as soon as it is created, so the service must be in place before Load.
    void SetUp() override { t.engine.services.remoteConfig = &remote; }

    RemoteConfigManager& Load() {
        t.scene.Load(
            [](Scene& scene) { scene.CreateObject("RemoteConfig").AddComponent<RemoteConfigManager>(); });
        return Live();
    }
    static RemoteConfigManager& Live() {
        // Throws instead of dereferencing an empty reference, so a missing manager ends the test
        // with a clear message.
        auto instance = RemoteConfigManager::Instance();
        if (!instance) throw std::logic_error("no live RemoteConfigManager");
        return *instance;
    }
    static Settings Read(const RemoteConfigManager& m) {
        return {m.GetGiftRocketChancePercent(), m.GetStartSpeed(), m.GetMaxSpeed(), m.GetIncreaseSpeed()};
    }

    // Members are destroyed in reverse order of declaration, so this must stay above the engine.
    ScriptedRemoteConfig remote;  // outlives the scene, whose destruction unsubscribes
    TestEngine t;
};

// A service activates at start-up what it fetched last time (the kept copy): those values are the game's
// from its creation on, so the start speed, read before any fetch of this start completes, is the remote
// one. Values that arrive later wait for their completion.
TEST_F(RemoteConfigManagerTest, StartsFromWhatTheServiceHoldsUntilAFetchCompletes) {
    struct Case {
        const char* name;
        std::map<std::string, int> held;
        Settings expected;
    };
    const std::vector<Case> cases{
        {"nothing held", {}, kDefaults},
        {"a kept copy", {{"GiftRocketChancePercent", 50}, {"StartSpeed", 150}}, {50, 150, 222, 3}},
        {"a kept 0 is no value", {{"StartSpeed", 0}, {"MaxSpeed", 300}}, {25, 120, 300, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.scene.Clear();
        remote.values = c.held;
        RemoteConfigManager& m = Load();
        EXPECT_EQ(remote.Subscribers(), 1u);
        EXPECT_EQ(Read(m), c.expected) << "at creation, before any completion";
        remote.values = {{"StartSpeed", 170}};
        t.RunFrames(3);
        EXPECT_EQ(Read(m), c.expected) << "what arrives later waits for its completion";
    }
}

TEST_F(RemoteConfigManagerTest, WithoutAServiceTheDefaultsStay) {
    t.engine.services.remoteConfig = nullptr;
    EXPECT_EQ(Read(Load()), kDefaults);
}

TEST_F(RemoteConfigManagerTest, ACompletionStoresEveryNonZeroValue) {
    struct Case {
        const char* name;
        std::map<std::string, int> values;
        Settings expected;
    };
    const std::vector<Case> cases{
        {"nothing remote", {}, kDefaults},
        {"only MaxSpeed", {{"MaxSpeed", 300}}, {25, 120, 300, 3}},
        {"all four",
         {{"GiftRocketChancePercent", 40}, {"StartSpeed", 150}, {"MaxSpeed", 260}, {"IncreaseSpeed", 5}},
         {40, 150, 260, 5}},
        {"negatives are kept",
         {{"GiftRocketChancePercent", -5},
          {"StartSpeed", -1},
          {"MaxSpeed", -300},
          {"IncreaseSpeed", -2147483647 - 1}},
         {-5, -1, -300, -2147483647 - 1}},
        {"zeros are not stored",
         {{"GiftRocketChancePercent", 0}, {"StartSpeed", 0}, {"MaxSpeed", 0}},
         kDefaults},
        {"other keys are not read", {{"giftrocketchancepercent", 90}, {"Speed", 1}}, kDefaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.scene.Clear();
        remote.values = {};
        RemoteConfigManager& m = Load();
        remote.values = c.values;
        remote.CompleteLatest();
        EXPECT_EQ(Read(m), c.expected);
    }
}

TEST_F(RemoteConfigManagerTest, AZeroKeepsThePreviousValueOfThisInstance) {
    RemoteConfigManager& m = Load();
    remote.values = {{"GiftRocketChancePercent", 40}, {"MaxSpeed", 300}};
    remote.CompleteLatest();
    ASSERT_EQ(Read(m), (Settings{40, 120, 300, 3}));

    // Another fetch of the same service (the subscription is still there) brings zeros and one change.
    remote.values = {{"GiftRocketChancePercent", 0}, {"MaxSpeed", 0}, {"IncreaseSpeed", 4}};
    remote.FetchAsync();
    remote.CompleteLatest();
    // The zeros leave 40 and 300 as they were, the 4 is stored, and StartSpeed, still absent,
    // stays at 120.
    EXPECT_EQ(Read(m), (Settings{40, 120, 300, 4}));

    // A key that is gone again reads as its default, which is stored like any other value.
    remote.values = {};
    remote.FetchAsync();
    remote.CompleteLatest();
    // An absent key and a zero differ: MaxSpeed drops from 300 to 222 here, though a 0 left it at
    // 300 above. The default handed to the service is thus the fixed one, not the current value.
    EXPECT_EQ(Read(m), kDefaults);
}

// Each scene load makes a new instance with a fetch of its own; it starts from what the service holds,
// the last fetch's values, so a reset plays with the settings the run before it fetched.
TEST_F(RemoteConfigManagerTest, EachSceneLoadStartsFromTheLastFetchedValues) {
    RemoteConfigManager& first = Load();
    remote.values = {{"MaxSpeed", 300}};
    remote.CompleteLatest();
    ASSERT_EQ(Read(first).max, 300);
    Ref<RemoteConfigManager> old = RemoteConfigManager::Instance();

    t.scene.RequestReload();
    t.RunFrames(1);
    EXPECT_FALSE(old) << "the reload destroyed the first instance";
    RemoteConfigManager& second = Live();
    EXPECT_EQ(t.scene.LoadCount(), 2);
    EXPECT_EQ(Read(second), (Settings{25, 120, 300, 3}));
    EXPECT_EQ(remote.Fetches(), 2u) << "the new instance starts its own fetch";
    EXPECT_EQ(remote.Subscribers(), 1u) << "the old instance's subscription ended with it";

    remote.values = {{"MaxSpeed", 260}};
    remote.CompleteLatest();
    EXPECT_EQ(Read(second).max, 260);
}

TEST_F(RemoteConfigManagerTest, ACompletionForAnInstanceThatIsGoneWritesNothing) {
    Load();
    t.scene.RequestReload();
    t.RunFrames(1);
    RemoteConfigManager& current = Live();

    // The first fetch was on its way when its instance went: it still carries that instance's handler.
    remote.values = {{"GiftRocketChancePercent", 60}, {"MaxSpeed", 300}};
    remote.Complete(0);
    EXPECT_EQ(Read(current), kDefaults);
    // The extra frames would reveal a write that was put off to a later frame instead of made in
    // the completion itself.
    t.RunFrames(2);
    EXPECT_EQ(Read(current), kDefaults);
    EXPECT_TRUE(t.log.Errors().empty());

    // The same values now arrive through the live instance's own fetch, which shows that the old
    // handler, not the values, was why nothing changed before.
    remote.Complete(1);
    EXPECT_EQ(Read(current), (Settings{60, 120, 300, 3}));
}

TEST_F(RemoteConfigManagerTest, SettingsFromTheLocalFileServiceArriveWithItsCompletion) {
    namespace fs = std::filesystem;
    fs::path file =
        fs::temp_directory_path() /
        ("qvr_remote_manager_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".json");
    // The temporary stream closes at the end of this statement, so the file is completely written
    // before the service opens it.
    std::ofstream(file) << R"({"MaxSpeed": 300, "StartSpeed": 0, "GiftRocketChancePercent": -5})";
    {
        LocalRemoteConfig local(file.string());
        // Held before Load, because the manager starts its fetch on creation and the result could
        // otherwise arrive before the first check.
        local.HoldFetch(true);
        t.engine.services.remoteConfig = &local;
        RemoteConfigManager& m = Load();
        t.RunFrames(2);
        EXPECT_EQ(Read(m), kDefaults) << "held: nothing has arrived yet";
        local.ReleaseFetch();
        // Read without stepping a frame: -5 is stored, the 0 for StartSpeed leaves 120, and the
        // absent IncreaseSpeed stays at 3.
        EXPECT_EQ(Read(m), (Settings{-5, 120, 300, 3}));
        t.scene.Clear();  // unsubscribes while the service is still there
        // The local service ends with this block while the engine lives on, so the engine must not
        // keep a pointer to it.
        t.engine.services.remoteConfig = nullptr;
    }
    fs::remove(file);
}

}  // namespace
}  // namespace qvr::test
