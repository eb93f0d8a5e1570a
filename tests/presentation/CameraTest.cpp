// The camera controller: the 9:16 playfield box, and the linear glides of position and size that follow
// the rocket, zoom out at a loss and glide back on a continue.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/Graphics.hpp"
#include "presentation/CameraController.hpp"
#include "support/EngineFixture.hpp"

namespace qvr::test {
namespace {

constexpr Vec3 kStart{0, 13, -10};
constexpr float kStartSize = 16;

class CameraTest : public ::testing::Test {
protected:
    // Loads a scene with the camera and its controller, as the game scene does, and runs no frame.
    CameraController& Load(float size = kStartSize, float aspect = 9.0f / 16.0f) {
        t.scene.Clear();
        t.scene.Load([this, size, aspect](Scene& scene) {
            auto& o = scene.CreateObject("MainCamera");
            o.localPosition = kStart;
            camera = &o.AddComponent<Camera>();
            camera->orthographicSize = size;
            camera->aspect = aspect;
            controller = &o.AddComponent<CameraController>();
            controller->mainCamera = RefTo(camera);
            // Starts glides from its per-frame step, as the planet that was landed on does.
            driver = &t.Record(scene.CreateObject("Driver"));
        });
        return *controller;
    }

    // Runs one frame in which the driver starts `task`; the task's first step runs inside that frame.
    TaskHandle StartInFrame(std::function<Task()> make, float dt) {
        TaskHandle handle;
        driver->onFrame = [&](Recorder& r) {
            handle = r.StartTask(make());
            r.onFrame = nullptr;
        };
        t.RunFrames(1, dt);
        return handle;
    }
    bool Running(TaskHandle h) { return t.scene.Tasks().IsRunning(h); }
    Vec3 Position() const { return controller->Object().Position(); }

    static void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }

    TestEngine t;
    Camera* camera = nullptr;
    CameraController* controller = nullptr;
    Recorder* driver = nullptr;
};

TEST_F(CameraTest, PlayfieldIsTheLargest9By16BoxInTheView) {
    struct Case {
        const char* screen;
        float size, aspect;
        bool fullWidth, fullHeight;
    };
    for (const Case& c : std::vector<Case>{
             {"9:16 phone", 16, 9.0f / 16.0f, true, true},
             {"9:16 phone, game zoom", 18, 9.0f / 16.0f, true, true},
             {"tall phone 9:19.5", 18, 9.0f / 19.5f, true, false},
             {"tall phone 1:2", 10, 0.5f, true, false},
             {"a hair narrower than 9:16", 18, 9.0f / 16.0f * 0.9995f, true, false},
             {"a hair wider than 9:16", 18, 9.0f / 16.0f * 1.0005f, false, true},
             {"tablet 3:4", 18, 0.75f, false, true},
             {"landscape 16:9", 18, 16.0f / 9.0f, false, true},
         }) {
        SCOPED_TRACE(c.screen);
        Load(c.size, c.aspect);
        float h = c.size * 2, w = h * c.aspect;
        float width = CameraController::aspectWidth, height = CameraController::aspectHeight;
        EXPECT_FLOAT_EQ(height / width, 16.0f / 9.0f);
        if (c.fullWidth) {
            EXPECT_FLOAT_EQ(width, w);
        } else {
            EXPECT_LT(width, w);
        }
        if (c.fullHeight) {
            EXPECT_FLOAT_EQ(height, h);
        } else {
            EXPECT_LT(height, h);
        }
        EXPECT_LE(width, w * 1.0000005f) << "the box fits in the view";
        EXPECT_LE(height, h * 1.0000005f);
    }
}

TEST_F(CameraTest, StartSizeIsTheSizeBeforeTheFirstFrame) {
    Load(18);
    EXPECT_EQ(controller->StartCameraSize(), 0) << "recorded before the first frame, not at creation";
    camera->orthographicSize = 20;  // the scene may still change it after creation
    t.RunFrames(1);
    EXPECT_EQ(controller->StartCameraSize(), 20);
}

TEST_F(CameraTest, GlideCoversItsWayLinearlyAndEndsTheFrameAfterReachingTheTarget) {
    Load();
    t.RunFrames(1, 0.06f);
    const Vec3 target{10, 33, -10};
    const float targetSize = 26;
    TaskHandle glide = StartInFrame([&] { return controller->MoveCameraTo(target, targetSize); }, 0.06f);

    // moveDuration 0.2 s at 0.06 s a frame: 30 %, 60 %, 90 %, then the target, then the end.
    const std::vector<float> fractions{0.3f, 0.6f, 0.9f, 1.0f};
    for (size_t frame = 0; frame < fractions.size(); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame + 1) + " of the glide");
        if (frame > 0) t.RunFrames(1, 0.06f);
        float f = fractions[frame];
        ExpectNear(Position(), kStart + (target - kStart) * f);
        EXPECT_NEAR(camera->orthographicSize, kStartSize + (targetSize - kStartSize) * f, 1e-4f);
        EXPECT_TRUE(Running(glide));
    }
    t.RunFrames(1, 0.06f);
    EXPECT_FALSE(Running(glide)) << "the task ends on its fifth frame";
    ExpectNear(Position(), target);
    EXPECT_NEAR(camera->orthographicSize, targetSize, 1e-4f);
}

TEST_F(CameraTest, GlideStartsFromWhereTheCameraIsWhenItFirstRuns) {
    Load();
    t.RunFrames(1, 0.1f);
    const Vec3 target{0, 40, -10};
    Task glide = controller->MoveCameraTo(target, 30);
    controller->Object().SetPosition({0, 20, -10});  // moved after the task was made, before it runs
    camera->orthographicSize = 20;
    driver->onFrame = [&](Recorder& r) {
        r.StartTask(std::move(glide));
        r.onFrame = nullptr;
    };
    t.RunFrames(1, 0.1f);  // half of 0.2 s
    ExpectNear(Position(), {0, 30, -10});
    EXPECT_NEAR(camera->orthographicSize, 25, 1e-4f);
}

TEST_F(CameraTest, MoveCameraToKeepsTheSizeItWasCalledWith) {
    Load();
    t.RunFrames(1, 0.1f);
    const Vec3 target{4, 21, -10};
    Task glide = controller->MoveCameraTo(target);  // target size: the current 16
    camera->orthographicSize = 40;                  // a zoom that lands before the glide runs
    driver->onFrame = [&](Recorder& r) {
        r.StartTask(std::move(glide));
        r.onFrame = nullptr;
    };
    t.RunFrames(4, 0.1f);
    ExpectNear(Position(), target);
    EXPECT_NEAR(camera->orthographicSize, kStartSize, 1e-4f);
}

TEST_F(CameraTest, ZoomOutAlwaysEndsAtFiveTimesTheStartSizeAndKeepsItsPosition) {
    Load();
    t.RunFrames(1, 0.1f);
    ASSERT_EQ(controller->StartCameraSize(), kStartSize);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("zoom-out " + std::to_string(round));
        TaskHandle handle;
        Task zoom = controller->zoomOut();
        Vec3 calledAt = Position();
        controller->Object().SetPosition(calledAt + Vec3(0, 5, 0));  // moved after the call
        driver->onFrame = [&](Recorder& r) {
            handle = r.StartTask(std::move(zoom));
            r.onFrame = nullptr;
        };
        // 0.7 s at 0.1 s a frame: 7 steps reach the target (t may land a hair under 1 after 7 sums),
        // so it is still running after 6 frames and done within 9.
        t.RunFrames(6, 0.1f);
        EXPECT_TRUE(Running(handle)) << "the full 0.7 s, even when already zoomed out";
        t.RunFrames(3, 0.1f);
        EXPECT_FALSE(Running(handle));
        EXPECT_NEAR(camera->orthographicSize, kStartSize * 5, 1e-3f);
        ExpectNear(Position(), calledAt);
    }
}

TEST_F(CameraTest, ZoomInGlidesBackToTheStartSizeOnItsOwn) {
    Load();
    t.RunFrames(1, 0.1f);
    camera->orthographicSize = 80;
    controller->zoomIn();  // started and owned by the controller
    EXPECT_LT(camera->orthographicSize, 80) << "the first step runs at once";
    t.RunFrames(8, 0.1f);
    EXPECT_NEAR(camera->orthographicSize, kStartSize, 1e-3f);
    ExpectNear(Position(), kStart);
}

}  // namespace
}  // namespace qvr::test
