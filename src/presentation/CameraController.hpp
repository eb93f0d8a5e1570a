// Moves and zooms the orthographic camera with linear glides, measures the 9:16 playfield box, and frames
// the view in the window so that play stays clear of the HUD.
#pragma once

#include "engine/core/CallbackList.hpp"
#include "engine/core/Math.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Task.hpp"

namespace qvr {

struct ViewShape;

class CameraController : public Component {
public:
    static Ref<CameraController> Instance() { return instance_; }
    static inline float aspectWidth = 0;
    static inline float aspectHeight = 0;

    float moveDuration = 0.2f;
    Ref<Camera> mainCamera;

    // What the framing keeps in the window, set by the scene: how far play reaches above and below the
    // camera's centre once it has followed a landing (world units: the farthest planet ahead with its glow;
    // the active planet's ring, rocket and hint), and how far the HUD reaches under the safe area's top
    // edge (canvas units). Zero: nothing to keep clear.
    float playAbove = 0, playBelow = 0;
    float hudBand = 0;
    // Raised when a new window shape has changed the 9:16 box (the generator fits the planets ahead into it).
    CallbackList<> OnPlayfieldChanged;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

    Task zoomOut();
    void zoomIn();
    Task MoveCameraTo(Vec3 newPosition);
    Task MoveCameraTo(Vec3 newPosition, float cameraSize);

    float StartCameraSize() const { return startCameraSize; }
    // Recomputes the box for the camera's current size and aspect.
    void MeasurePlayfield();

private:
    Task lerpCameraToPositionAndSize(float lerpSpeed, Vec3 newPosition, float newCameraSize);
    void ViewChanged();
    // The camera's framing for the window: play below the HUD band and above the safe bottom edge, with
    // the least zoom that fits (none where it already fits, as on every window without insets).
    void FrameView(const ViewShape& view);
    static inline Ref<CameraController> instance_;
    float startCameraSize = 0;
    CallbackToken viewChanged_ = 0;
};

}  // namespace qvr
