// The game's sound as a front-end hears it: the whole game runs in-process with the bot, the engine's
// mixer is pulled every frame the way the desktop's sound device pulls it, and the mix is checked after
// the first landing, with the mute switch off and on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "GameHost.hpp"
#include "PosixFiles.hpp"
#include "audio/AudioManager.hpp"
#include "engine/storage/FileKeyValueStore.hpp"
#include "scene/Bot.hpp"
#include "session/GameManager.hpp"
#include "support/EngineFixture.hpp"

namespace qvr {
namespace {
namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kFramesPerStep = kRate / 60;  // what one 60 Hz frame of game time plays
constexpr int64_t kMaxFrames = 3000;

class AudioMix : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ =
            fs::temp_directory_path() / ("qvr-audiomix-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        buffer_.assign(static_cast<size_t>(kFramesPerStep) * kChannels, 0.0f);
    }
    void TearDown() override {
        host_.reset();  // its store's writer may still be saving into the folder
        fs::remove_all(dir_);
    }

    // Starts a session whose store holds the mute switch as given.
    void Start(bool muted) {
        std::string storePath = (dir_ / "store.txt").string();
        {
            FileKeyValueStore store(storePath);
            store.SetInt("is_muted", muted ? 1 : 0);
        }
        HostConfig config;
        config.session.seed = 11;
        config.keepTrace = true;
        config.storePath = storePath;
        config.files = &PosixFiles();
        config.runtime = PosixRuntime();
        host_ = std::make_unique<GameHost>(config);
        std::string error;
        ASSERT_TRUE(host_->Init(error)) << error;
        bot_ = std::make_unique<Bot>(11, 1.0f);
    }

    // One frame of play, then this frame's share of sound; returns the mix's peak.
    float Step() {
        Engine& e = host_->GetEngine();
        host_->Frame(1.0f / 60, bot_->Decide(e));
        return Mix();
    }
    float Mix() {
        host_->GetEngine().audio.Mix(buffer_.data(), kFramesPerStep, kRate, kChannels);
        float peak = 0;
        for (float s : buffer_) peak = std::max(peak, std::fabs(s));
        EXPECT_FLOAT_EQ(peak, host_->GetEngine().audio.PeakOfLastMix());
        return peak;
    }
    // Plays until the score first rises; false if it never does.
    bool PlayToFirstLanding() {
        for (int64_t i = 0; i < kMaxFrames; ++i) {
            Step();
            auto gm = GameManager::Instance();
            if (gm && gm->getScore() > 0) return true;
        }
        return false;
    }
    Sound* Find(SoundName name) {
        auto audio = AudioManager::Instance();
        if (!audio) return nullptr;
        for (auto& s : audio->sounds)
            if (s.name == name) return &s;
        return nullptr;
    }
    // The hit sound the landing started, if any.
    Sound* PlayingHit() {
        for (SoundName name : {SoundName::Hit1, SoundName::Hit2, SoundName::Hit3}) {
            Sound* s = Find(name);
            if (s && s->source && s->source->IsPlaying()) return s;
        }
        return nullptr;
    }

    test::LogCapture log_;
    fs::path dir_;
    std::vector<float> buffer_;
    std::unique_ptr<GameHost> host_;
    std::unique_ptr<Bot> bot_;
};

TEST_F(AudioMix, TheLandingsHitSoundIsHeard) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    ASSERT_TRUE(PlayToFirstLanding()) << "the bot should land within " << kMaxFrames << " frames";
    Sound* hit = PlayingHit();
    ASSERT_NE(hit, nullptr) << "a landing plays one of the hit sounds";
    EXPECT_GT(host_->GetEngine().audio.listenerVolume, 0.5f);

    // Hold every other sound (the theme above all), so what is left in the mix is the hit alone.
    auto audio = AudioManager::Instance();
    for (auto& s : audio->sounds)
        if (&s != hit && s.source && s.source->IsPlaying()) s.source->Pause();
    float peak = 0;
    for (int i = 0; i < 6; ++i) peak = std::max(peak, Step());
    EXPECT_GT(peak, 0.05f) << "the hit should be clearly audible, not a whisper";

    // And the hit is what made it: held too, the mix goes quiet.
    hit->source->Pause();
    EXPECT_EQ(Mix(), 0.0f);
    EXPECT_TRUE(log_.Errors().empty());
}

TEST_F(AudioMix, TheMuteSwitchSilencesEverything) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    ASSERT_TRUE(AudioManager::Instance());
    EXPECT_TRUE(AudioManager::Instance()->GetMutedState());
    float peak = 0;
    int64_t frames = 0;
    bool landed = false;
    for (; frames < kMaxFrames && !landed; ++frames) {
        peak = std::max(peak, Step());
        auto gm = GameManager::Instance();
        landed = gm && gm->getScore() > 0;
    }
    ASSERT_TRUE(landed) << "the bot should land within " << kMaxFrames << " frames";
    // The sounds still play (so unmuting brings them back at once), but nothing reaches the mix.
    EXPECT_NE(PlayingHit(), nullptr);
    for (int i = 0; i < 6; ++i) peak = std::max(peak, Step());
    EXPECT_EQ(peak, 0.0f) << "over " << frames << " frames of play";
    EXPECT_EQ(host_->GetEngine().audio.listenerVolume, 0.0f);

    // Unmuting from the menu's switch brings the playing sounds back.
    AudioManager::Instance()->ToggleMutedState();
    float after = 0;
    for (int i = 0; i < 30; ++i) after = std::max(after, Step());
    EXPECT_GT(after, 0.05f);
    EXPECT_EQ(host_->GetEngine().Store().GetInt("is_muted", -1), 0);
    EXPECT_TRUE(log_.Errors().empty());
}

}  // namespace
}  // namespace qvr
