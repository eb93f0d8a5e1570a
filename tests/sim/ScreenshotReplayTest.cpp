// Whole runs of qvr-sim: what a screenshot shows, a recorded session replayed, and the bot's strength.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "SimRunner.hpp"
#include "generation/GameColors.hpp"

namespace qvr::test {
namespace {
namespace fs = std::filesystem;

// The folder's name joins the process id and the running test's name, so test processes side by
// side don't share files. Build it inside a test body: current_test_info() is null when no test is
// running. The folder goes when the object does, after a failed test too.
struct TempDir {
    fs::path path =
        fs::temp_directory_path() / ("qvr-sim-shot-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
};

// Runs qvr-sim and returns its summary line parsed.
nlohmann::json RunSim(const std::string& args) {
    // The whole string goes through the shell, so a space or special character inside an argument
    // must already be quoted by the caller. Only stdout is read back.
    std::string command = std::string(QVR_SIM_PATH) + " " + args;
    std::FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string out;
    std::array<char, 4096> buf{};
    while (pipe && std::fgets(buf.data(), buf.size(), pipe)) out += buf.data();
    // pclose gives the child's wait status, which is 0 only for a normal exit with code 0. A pipe
    // that never opened counts as -1, so the check below fails for it too.
    int rc = pipe ? pclose(pipe) : -1;
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ(rc, 0) << command;
    // No output becomes an empty object instead of a parse exception here; other text that is not
    // JSON still throws.
    return nlohmann::json::parse(out.empty() ? std::string("{}") : out);
}

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, not a failure.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct Rgb {
    float r, g, b;
};

// Owns the pixels stb_image allocates and frees them at the end. Check Ok() before anything that
// reads pixels, since a failed load leaves the pointer null.
class Png {
public:
    // The last argument makes stb_image deliver three channels whatever the file holds; n_
    // receives the file's own count, so it must not be used as the pixel stride.
    explicit Png(const std::string& path) { data_ = stbi_load(path.c_str(), &w_, &h_, &n_, 3); }
    ~Png() { stbi_image_free(data_); }
    bool Ok() const { return data_ != nullptr; }
    int Width() const { return w_; }
    int Height() const { return h_; }
    Rgb At(int x, int y) const {
        // Rows lie one after another from the top, three bytes a pixel: in a picture 540 wide, (2,
        // 1) starts at byte (540 + 2) * 3 = 1626. x and y must lie inside the picture.
        const unsigned char* p = data_ + (static_cast<size_t>(y) * w_ + x) * 3;
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }
    // The share of a row's pixels within `tolerance` of a colour (stars may dot any row).
    float RowShareNear(int y, Color c, float tolerance) const {
        int near = 0;
        for (int x = 0; x < w_; ++x) {
            Rgb p = At(x, y);
            if (std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance &&
                std::abs(p.b - c.b) <= tolerance)
                ++near;
        }
        return static_cast<float>(near) / static_cast<float>(w_);
    }
    template <class Pred>
    int Count(Pred pred) const {
        int n = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) n += pred(At(x, y)) ? 1 : 0;
        return n;
    }

private:
    unsigned char* data_ = nullptr;
    int w_ = 0, h_ = 0, n_ = 0;
};

TEST(SimScreenshot, FirstSecondOfPlayShowsTheScoreZeroBandAndTheEarth) {
    TempDir dir;
    // The unnamed stream closes at the end of the statement, so the script is fully written before
    // the simulator opens it.
    std::ofstream(dir.File("play.txt")) << "5 click tapToPlayBtn\n";
    auto summary = RunSim("--seed 1 --frames 60 --script " + dir.File("play.txt") +
                          " --screenshot 60:" + dir.File("shot.png"));
    EXPECT_EQ(summary["errors"], 0);
    Png png(dir.File("shot.png"));
    ASSERT_TRUE(png.Ok());
    EXPECT_GE(png.Width(), 540);
    EXPECT_GE(png.Height(), 960);
    EXPECT_GT(png.Height(), png.Width()) << "portrait";

    auto band = GameColors::getCurrentBgColor(0);
    ASSERT_TRUE(band);
    constexpr float kTolerance = 3.0f / 255;
    EXPECT_GT(png.RowShareNear(0, band->topColor, kTolerance), 0.9f) << "top row is the band's top colour";
    EXPECT_GT(png.RowShareNear(png.Height() - 1, band->botColor, kTolerance), 0.9f)
        << "bottom row is the band's bottom colour";

    // The earth: its ocean blue and land green; and its glow tints the sky around it teal.
    int ocean = png.Count([](Rgb p) { return p.b > 0.75f && p.r < 0.3f && p.g > 0.35f && p.g < 0.65f; });
    int land = png.Count([](Rgb p) { return p.g > 0.6f && p.r < 0.45f && p.b < 0.5f; });
    Color glow{0.251f, 0.843f, 0.675f, 1};
    int glowTinted = png.Count([&](Rgb p) {
        // Sky blended towards the glow colour: green and blue lifted well above the band's.
        return p.g > band->botColor.g + 0.12f && p.b > band->botColor.b && p.r < glow.r + 0.1f &&
               p.g > p.r * 1.4f;
    });
    EXPECT_GT(ocean, 500);
    EXPECT_GT(land, 200);
    EXPECT_GT(glowTinted, 500);
}

// --window lays the game out for a screen of that shape: a picture is two thirds of it unless sized, and
// the sky fills it to every edge.
TEST(SimScreenshot, TheWindowShapesTheGameAndItsPictures) {
    TempDir dir;
    std::ofstream(dir.File("play.txt")) << "5 click tapToPlayBtn\n";
    auto band = GameColors::getCurrentBgColor(0);
    ASSERT_TRUE(band);
    for (const auto& [window, width, height] :
         {std::tuple{"1080x2340", 720, 1560}, std::tuple{"1920x1080", 1280, 720}}) {
        SCOPED_TRACE(window);
        auto summary = RunSim(std::string("--seed 1 --frames 60 --window ") + window + " --script " +
                              dir.File("play.txt") + " --screenshot 60:" + dir.File("shot.png"));
        EXPECT_EQ(summary["errors"], 0);
        Png png(dir.File("shot.png"));
        ASSERT_TRUE(png.Ok());
        EXPECT_EQ(png.Width(), width);
        EXPECT_EQ(png.Height(), height);
        constexpr float kTolerance = 3.0f / 255;
        EXPECT_GT(png.RowShareNear(png.Height() - 1, band->botColor, kTolerance), 0.9f) << "the sky's bottom";
    }
}

// A screenshot draws the world at its own size and changes nothing: a session with pictures of every shape
// taken all along (through resets, whose new camera once took the last picture's shape) plays the same.
TEST(SimScreenshot, PicturesOfAnySizeLeaveTheTraceByteIdentical) {
    TempDir dir;
    const std::string run = "--seed 2 --bot --bot-skill 0.5 --frames 4000 --trace ";
    auto plain = RunSim(run + dir.File("plain.jsonl"));
    ASSERT_GE(plain["resets"].get<int>(), 1) << "a reset must come after a picture for the test to mean much";
    for (const char* size : {"192x108", "153x204", "108x234", "300x300"}) {
        SCOPED_TRACE(size);
        std::string shots;
        // Frames 30, 127, 224 and so on up to 3910 make 41 pictures a run. They all go to one file
        // name, since only the score and the trace are compared.
        for (int frame = 30; frame < 4000; frame += 97)
            shots += " --screenshot " + std::to_string(frame) + ":" + dir.File("s.png");
        auto pictured = RunSim(run + dir.File("pictured.jsonl") + shots + " --shot-size " + size);
        EXPECT_EQ(pictured["score"], plain["score"]);
        EXPECT_EQ(ReadAll(dir.File("pictured.jsonl")), ReadAll(dir.File("plain.jsonl")));
    }
}

TEST(SimReplay, RecordedSessionReplaysToTheSameScoreAndTrace) {
    TempDir dir;
    auto live = RunSim("--seed 9 --bot --bot-skill 0.7 --frames 5000 --record " + dir.File("s.rec") +
                       " --trace " + dir.File("live.jsonl"));
    // No seed, bot or frame count is passed, so these must come out of the recording for the
    // results to match.
    auto replay = RunSim("--replay " + dir.File("s.rec") + " --trace " + dir.File("replay.jsonl"));
    EXPECT_GT(live["landings"].get<int>(), 3) << "the session played";
    EXPECT_EQ(replay["frames"], live["frames"]);
    EXPECT_EQ(replay["score"], live["score"]);
    EXPECT_EQ(replay["highScore"], live["highScore"]);
    EXPECT_EQ(replay["losses"], live["losses"]);
    EXPECT_EQ(ReadAll(dir.File("replay.jsonl")), ReadAll(dir.File("live.jsonl")));
}

// A window that changed shape mid-run (as a desktop player resizes it) is in the recording, at the frame it
// changed: the replay lays the game out the same and plays out the same, trace and all.
TEST(SimReplay, AWindowChangedMidRunIsRecordedAndReplayed) {
    TempDir dir;
    {
        sim::SimOptions options;
        options.bot = true;
        options.session.seed = 4;
        options.frames = 3000;
        options.window = ViewShape{1080, 2340, {120, 0, 60, 0}};
        options.recordPath = dir.File("s.rec");
        options.tracePath = dir.File("live.jsonl");
        sim::SimRunner runner(options, sim::Script{});
        std::string error;
        ASSERT_TRUE(runner.Init(error)) << error;
        runner.beforeFrame = [&](const InputFrame&) {
            const int64_t frame = runner.GetEngine().time.FrameCount() + 1;
            if (frame == 900) runner.GetEngine().view = ViewShape{720, 1920};
            if (frame == 1800) runner.GetEngine().view = ViewShape{1920, 1080};
        };
        runner.Run();
        bool written = false;
        runner.Finish(written);
        ASSERT_TRUE(written);
    }
    const std::string text = ReadAll(dir.File("s.rec"));
    EXPECT_NE(text.find("\nwindow 1080x2340+120,0,60,0\n"), std::string::npos);
    EXPECT_NE(text.find(" window 720x1920"), std::string::npos);
    EXPECT_NE(text.find(" window 1920x1080"), std::string::npos);
    const std::string live = ReadAll(dir.File("live.jsonl"));
    EXPECT_NE(live.find("\"frame\":900,\"kind\":\"log\",\"text\":\"in corot\""), std::string::npos)
        << "the narrower window brought a planet ahead inside";
    auto replay = RunSim("--replay " + dir.File("s.rec") + " --trace " + dir.File("replay.jsonl"));
    EXPECT_EQ(replay["frames"], 3000);
    EXPECT_EQ(ReadAll(dir.File("replay.jsonl")), live);

    std::ofstream(dir.File("bad.rec")) << "QVR-REC 1\nwindow 10x\nend 0\n";
    std::string command = std::string(QVR_SIM_PATH) + " --replay " + dir.File("bad.rec") + " 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
}

TEST(SimReplay, ReplayTakesTheRecordedSettingsAndRefusesABadFile) {
    TempDir dir;
    RunSim("--seed 3 --platform ios --flavor cafebazaar --frames 10 --record " + dir.File("s.rec"));
    std::string text = ReadAll(dir.File("s.rec"));
    // The newline in the pattern pins the whole value: "seed 30" would not match.
    EXPECT_NE(text.find("seed 3\n"), std::string::npos);
    EXPECT_NE(text.find("platform ios\n"), std::string::npos);
    EXPECT_NE(text.find("flavor cafebazaar\n"), std::string::npos);
    auto replay = RunSim("--replay " + dir.File("s.rec") + " --trace " + dir.File("t.jsonl"));
    EXPECT_EQ(replay["frames"], 10);
    // The replay's command line names no flavour, so this log line shows that the recorded one was
    // applied.
    EXPECT_NE(ReadAll(dir.File("t.jsonl")).find("LogStoreFlavor CafeBazaar"), std::string::npos);

    std::ofstream(dir.File("bad.rec")) << "QVR-REC 1\nframe abc\n";
    std::string command = std::string(QVR_SIM_PATH) + " --replay " + dir.File("bad.rec") + " 2>/dev/null";
    int status = std::system(command.c_str());
    EXPECT_NE(status, 0);
}

TEST(SimBot, TwentySeedsAverageAHundredPointsBeforeTheFirstRealLoss) {
    // At full skill no run of 6000 frames reaches a real loss, so each score is a score before one.
    int total = 0;
    for (int seed = 1; seed <= 20; ++seed) {
        auto s = RunSim("--bot --seed " + std::to_string(seed) + " --frames 6000");
        EXPECT_EQ(s["errors"], 0);
        EXPECT_EQ(s["losses"], 0) << "seed " << seed;
        total += s["score"].get<int>();
    }
    // Integer division rounds down, so the total must reach 2000: 1999 / 20 gives 99 and fails.
    // The 20 has to match the number of seeds in the loop.
    EXPECT_GE(total / 20, 100);
}

// At coarse frame times the rocket turns past the line in steps of 10 degrees or more, often the same
// steps every turn; the bot still has to land its shots.
TEST(SimBot, LandsItsShotsAtCoarseFrameTimes) {
    for (const char* dt : {"0.05", "0.1"}) {
        SCOPED_TRACE(std::string("dt ") + dt);
        auto s = RunSim(std::string("--bot --seed 2 --frames 6000 --dt ") + dt);
        EXPECT_GT(s["landings"].get<int>(), 50);
        EXPECT_EQ(s["losses"], 0);
        EXPECT_EQ(s["errors"], 0);
    }
}

TEST(SimRemoteConfig, RaisedCapLetsTheSpeedClimbPastTheDefaultAndABrokenFileKeepsTheDefaults) {
    TempDir dir;
    std::ofstream(dir.File("fast.json")) << R"({"MaxSpeed": 300})";
    auto fast = RunSim("--bot --frames 36000 --remote-config " + dir.File("fast.json"));
    // A speed above 222 needs the raised cap; the run with the broken file, just as long, has to
    // stay at or below it.
    EXPECT_GT(fast["speed"].get<int>(), 222);
    EXPECT_EQ(fast["errors"], 0);

    // The closing brace is missing. A reader that kept the half-read 3 as the cap would be caught
    // by the lower bound of 120 below.
    std::ofstream(dir.File("broken.json")) << R"({"MaxSpeed": 3)";
    auto broken = RunSim("--bot --frames 36000 --remote-config " + dir.File("broken.json") + " --trace " +
                         dir.File("t.jsonl"));
    EXPECT_LE(broken["speed"].get<int>(), 222);
    EXPECT_GE(broken["speed"].get<int>(), 120);
    // RunSim has already required exit code 0, so a broken config is counted as an error without
    // failing the run.
    EXPECT_EQ(broken["errors"], 1) << "one line says why";
    std::string trace = ReadAll(dir.File("t.jsonl"));
    EXPECT_NE(trace.find("not valid JSON"), std::string::npos);
    EXPECT_NE(trace.find("the defaults are used"), std::string::npos);
}

}  // namespace
}  // namespace qvr::test
