// The leaderboard reader: any bytes give a board of good lines only (progress from 0 to 100, at most the
// ten best runs of a board, each run once, best first) and a count of the bad ones; what it gives writes
// back to the same board, and merging it with itself changes nothing.
#include "platform/services/Leaderboard.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "FuzzCheck.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using qvr::Leaderboard;
    std::string text(reinterpret_cast<const char*>(data), size);
    int bad = -1, first = -1;
    Leaderboard board = Leaderboard::Parse(text, bad, first);
    QVR_FUZZ_CHECK(bad >= 0 && (bad == 0) == (first == 0));
    for (const auto& [id, percent] : board.AllProgress()) {
        QVR_FUZZ_CHECK(!id.empty());
        QVR_FUZZ_CHECK(std::isfinite(percent) && percent >= 0 && percent <= 100);
    }
    for (const auto& [id, runs] : board.AllRuns()) {
        QVR_FUZZ_CHECK(!id.empty() && !runs.empty() && runs.size() <= Leaderboard::kTopScores);
        std::set<std::string> ids;
        for (size_t i = 0; i < runs.size(); ++i) {
            QVR_FUZZ_CHECK(!runs[i].id.empty() && ids.insert(runs[i].id).second);
            if (i > 0) QVR_FUZZ_CHECK(runs[i - 1].score >= runs[i].score);
        }
    }
    int badAgain = -1, firstAgain = -1;
    Leaderboard again = Leaderboard::Parse(board.Serialize(), badAgain, firstAgain);
    QVR_FUZZ_CHECK(badAgain == 0 && again == board);
    again.Merge(board);
    QVR_FUZZ_CHECK(again == board);
    return 0;
}
