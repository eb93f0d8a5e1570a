// Local game services: the client, the social interface and the crash reporter record every call into
// the trace. The social interface keeps achievement progress and the board of the player's best runs where
// it is given a place to (a file on the desktop); the crash reporter appends its reports to the line sink
// it is given.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Function.hpp"
#include "platform/services/GameServices.hpp"
#include "platform/services/Leaderboard.hpp"
#include "platform/services/LineSink.hpp"

namespace qvr {

class LocalGameServicesClient : public GameServicesClient {
public:
    SignInStatus signInResult = SignInStatus::Success;
    void Initialize() override;
    void SetDebugLogging(bool on) override;
    void Activate() override;
    void Authenticate(SignInMode mode, Function<void(SignInStatus)> completion) override;
    void IncrementAchievement(const std::string& id, int32_t steps, Function<void(bool)> completion) override;
};

// Where the local social interface keeps its leaderboard between runs.
class LeaderboardStorage {
public:
    virtual ~LeaderboardStorage() = default;
    // Takes what is stored into `board`.
    virtual void Load(Leaderboard& board) = 0;
    // Stores `board` together with what is stored now (another running copy's reports), which `board`
    // takes in as well. False when it could not be stored.
    virtual bool Save(Leaderboard& board) = 0;
};

class LocalSocialInterface : public SocialInterface {
public:
    static constexpr size_t kTopScores = Leaderboard::kTopScores;
    // Without storage the leaderboard lasts as long as this object. With it, it is read at construction
    // and saved after every report that changes it. `copyId` names this copy's runs on the board (runs
    // of other copies, other runs of the game, keep theirs); none: one drawn at random.
    explicit LocalSocialInterface(std::unique_ptr<LeaderboardStorage> storage = nullptr,
                                  std::string copyId = {});

    void ReportProgress(const std::string& id, double percent, Function<void(bool)> completion) override;
    // The board lists runs, not these reports: a score report is only recorded.
    void ReportScore(int64_t score, const std::string& board, Function<void(bool)> completion) override;
    void ReportRunScore(const std::string& board, uint64_t run, int64_t score) override;
    void ShowLeaderboardUI() override;
    std::vector<int64_t> TopScores(const std::string& board) const override {
        return board_.TopScores(board);
    }
    double Progress(const std::string& id) const { return board_.Progress(id); }

private:
    bool Save(bool changed);
    std::unique_ptr<LeaderboardStorage> storage_;
    std::string copyId_;
    Leaderboard board_;
    bool unsaved_ = false;  // the last save failed
};

class LocalCrashReporter : public CrashReporter {
public:
    explicit LocalCrashReporter(std::unique_ptr<LineSink> reports = nullptr) : reports_(std::move(reports)) {}
    void LogException(const std::string& message) override;

private:
    std::unique_ptr<LineSink> reports_;
};

}  // namespace qvr
