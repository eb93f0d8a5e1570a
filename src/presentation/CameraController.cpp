#include "presentation/CameraController.hpp"

#include "engine/Engine.hpp"
#include "engine/scene/LinearFade.hpp"

namespace qvr {

void CameraController::OnCreate() {
    instance_ = RefTo(this);
    MeasurePlayfield();
}

void CameraController::MeasurePlayfield() {
    if (!mainCamera) return;
    constexpr float kTall = 1.7777778f;  // 16 / 9
    float h = mainCamera->orthographicSize * 2;
    float w = h * mainCamera->aspect;
    if (w > 0 && h / w > kTall) {
        aspectWidth = w;
        aspectHeight = aspectWidth * kTall;
    } else {
        aspectHeight = h;
        aspectWidth = aspectHeight / kTall;
    }
}

void CameraController::OnStart() { startCameraSize = mainCamera ? mainCamera->orthographicSize : 0; }

Task CameraController::zoomOut() {
    return lerpCameraToPositionAndSize(0.7f, Object().Position(), startCameraSize * 5);
}

void CameraController::zoomIn() {
    StartTask(lerpCameraToPositionAndSize(0.7f, Object().Position(), startCameraSize));
}

Task CameraController::MoveCameraTo(Vec3 newPosition) {
    return lerpCameraToPositionAndSize(moveDuration, newPosition,
                                       mainCamera ? mainCamera->orthographicSize : 0);
}

Task CameraController::MoveCameraTo(Vec3 newPosition, float cameraSize) {
    return lerpCameraToPositionAndSize(moveDuration, newPosition, cameraSize);
}

Task CameraController::lerpCameraToPositionAndSize(float lerpSpeed, Vec3 newPosition, float newCameraSize) {
    return LinearFade(GetEngine().time, lerpSpeed, [this, newPosition, newCameraSize] {
        Vec3 startPosition = Object().Position();
        float startSize = mainCamera ? mainCamera->orthographicSize : 0;
        return [this, startPosition, startSize, newPosition, newCameraSize](float t) {
            Object().SetPosition(Lerp(startPosition, newPosition, t));
            if (mainCamera) mainCamera->orthographicSize = Lerp(startSize, newCameraSize, t);
        };
    });
}

}  // namespace qvr
