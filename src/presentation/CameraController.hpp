// Moves and zooms the orthographic camera with linear glides, and measures the 9:16 playfield box.
#pragma once

#include "engine/core/Math.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Task.hpp"

namespace qvr {

class CameraController : public Component {
public:
    static Ref<CameraController> Instance() { return instance_; }
    static inline float aspectWidth = 0;
    static inline float aspectHeight = 0;

    float moveDuration = 0.2f;
    Ref<Camera> mainCamera;

    void OnCreate() override;
    void OnStart() override;

    Task zoomOut();
    void zoomIn();
    Task MoveCameraTo(Vec3 newPosition);
    Task MoveCameraTo(Vec3 newPosition, float cameraSize);

    float StartCameraSize() const { return startCameraSize; }
    // Recomputes the box for the camera's current size and aspect (the front-end calls this on resize).
    void MeasurePlayfield();

private:
    Task lerpCameraToPositionAndSize(float lerpSpeed, Vec3 newPosition, float newCameraSize);
    static inline Ref<CameraController> instance_;
    float startCameraSize = 0;
};

}  // namespace qvr
