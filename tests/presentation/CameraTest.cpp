// The camera controller: the 9:16 playfield box, and the linear glides of position and size that follow
// the rocket, zoom out at a loss and glide back on a continue.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/Graphics.hpp"
#include "engine/ui/Canvas.hpp"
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

// A new window shape: the camera takes its aspect, the box follows (measured at the play zoom), and the
// box's change is announced once; a shape that leaves the box as it was announces nothing.
TEST_F(CameraTest, AChangeOfWindowShapeRemeasuresThePlayfield) {
    t.engine.view = ViewShape{1080, 1920};
    Load(18);
    int changes = 0;
    controller->OnPlayfieldChanged.Add([&] { ++changes; });
    t.RunFrames(1);
    EXPECT_EQ(changes, 0);
    struct Case {
        ViewShape view;
        float width;
        int changes;
    };
    for (const Case& c :
         {Case{{720, 1920}, 13.5f, 1}, Case{{1920, 1080}, 20.25f, 2}, Case{{3840, 2160}, 20.25f, 2},
          Case{{1080, 1920, {0, 90, 0, 90}}, 900.0f / 1920 * 36, 3}}) {
        t.engine.view = c.view;
        t.RunFrames(1);
        EXPECT_NEAR(camera->aspect, c.view.SafeAspect(), 1e-6f);
        EXPECT_NEAR(CameraController::aspectWidth, c.width, 1e-3f);
        EXPECT_EQ(changes, c.changes);
    }
    // During the zoom-out of a loss, the box is still the play zoom's.
    camera->orthographicSize = 90;
    t.engine.view = ViewShape{720, 1920};
    t.RunFrames(1);
    EXPECT_NEAR(CameraController::aspectWidth, 13.5f, 1e-3f);
    EXPECT_EQ(camera->orthographicSize, 90);
}

// The framing keeps play (what lies between `playBelow` under the camera's centre and `playAbove` over
// it) below the HUD band and above the safe area's bottom: on windows without insets it is the plain view,
// the world's height filling the window; with a notch and a home bar it moves and zooms as little as fits.
TEST_F(CameraTest, FramingKeepsPlayBelowTheHudBand) {
    struct Case {
        const char* name;
        ViewShape view;
        bool plain;
    };
    for (const Case& c : {Case{"9:16", {1080, 1920}, true}, Case{"9:19.5", {1080, 2340}, true},
                          Case{"3:4", {1536, 2048}, true}, Case{"16:9", {1920, 1080}, true},
                          Case{"a notch and a home bar", {1170, 2532, {141, 0, 102, 0}}, false},
                          Case{"a deep notch", {1080, 1920, {400, 0, 0, 0}}, false}}) {
        SCOPED_TRACE(c.name);
        t.engine.view = c.view;
        Load(18, c.view.SafeAspect());
        controller->playAbove = 13.86f;
        controller->playBelow = 17.45f;
        controller->hudBand = 212;
        t.engine.view = ViewShape{10, 10};  // framed again at the next frames, with the settings above
        t.RunFrames(1);
        t.engine.view = c.view;
        t.RunFrames(1);
        if (c.plain) {
            EXPECT_EQ(camera->frameZoom, 1.0f);
            EXPECT_EQ(camera->frameShift, Vec2(0, 0));
        }
        Affine2 m;
        ASSERT_TRUE(camera->WorldToPixels(c.view.width, c.view.height, m));
        const Vec3 centre = Position();
        const float top = m.Apply({centre.x, centre.y + 13.86f}).y,
                    bottom = m.Apply({centre.x, centre.y - 17.45f}).y;
        const CanvasTransform canvas = CanvasTransform::Fit(c.view);
        EXPECT_GE(top, canvas.ToPixels({0, canvas.safeMin.y + 212}).y - 0.01f) << "below the HUD band";
        EXPECT_LE(bottom, static_cast<float>(c.view.height) - c.view.safe.bottom + 0.01f);
        EXPECT_GE(camera->frameZoom, 1.0f);
        EXPECT_LT(camera->frameZoom, 1.25f) << "no more zoom than fits";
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
