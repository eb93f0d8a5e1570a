/*
 * Glides one camera and keeps two things in step with the window: the 9:16 box in aspectWidth and
 * aspectHeight, and the camera's frameZoom and frameShift. OnCreate measures, frames and
 * subscribes to view changes; OnStart then notes the starting size, which later framing uses in
 * place of the current one. The moves and zooms share one linear glide, which changes the position
 * and orthographic size but leaves the framing alone.
 */
#include "presentation/CameraController.hpp"

#include <algorithm>

#include "engine/Engine.hpp"
#include "engine/scene/LinearFade.hpp"
#include "engine/ui/Canvas.hpp"

namespace qvr {

void CameraController::OnCreate() {
    instance_ = RefTo(this);
    MeasurePlayfield();
    FrameView(GetEngine().view);
    viewChanged_ = GetEngine().onViewChanged.Add(this, &CameraController::ViewChanged);
}

void CameraController::OnDestroy() { GetEngine().onViewChanged.Remove(viewChanged_); }

void CameraController::MeasurePlayfield() {
    if (!mainCamera) return;
    constexpr float kTall = 1.7777778f;  // 16 / 9
    float h = mainCamera->orthographicSize * 2;
    float w = h * mainCamera->aspect;
    // The largest 9:16 box inside the view: size 10 with aspect 0.5 shows 10 x 20, a ratio of 2,
    // so the width limits and the box is 10 x 17.8; aspect 1 shows 20 x 20 and gives 11.25 x 20.
    if (w > 0 && h / w > kTall) {
        aspectWidth = w;
        aspectHeight = aspectWidth * kTall;
    } else {
        aspectHeight = h;
        aspectWidth = aspectHeight / kTall;
    }
}

// A new window shape: the camera takes its aspect and the box follows, so the next batch uses the new
// width (the box is measured with the play zoom, not a zoom-out in progress).
void CameraController::ViewChanged() {
    const ViewShape& view = GetEngine().view;
    FrameView(view);
    if (!mainCamera) return;
    mainCamera->aspect = view.SafeAspect();
    const float width = aspectWidth, height = aspectHeight, size = mainCamera->orthographicSize;
    // startCameraSize is 0 until OnStart, and until then the current size is measured as it is.
    if (startCameraSize > 0) mainCamera->orthographicSize = startCameraSize;
    MeasurePlayfield();
    // Put back before the event is raised, so its handlers see the size the camera really has.
    mainCamera->orthographicSize = size;
    if (width != aspectWidth || height != aspectHeight) OnPlayfieldChanged.Raise();
}

void CameraController::FrameView(const ViewShape& view) {
    if (!mainCamera || view.width <= 0 || view.height <= 0) return;
    const CanvasTransform canvas = CanvasTransform::Fit(view);
    const float h = static_cast<float>(view.height);
    const float top = hudBand > 0 ? canvas.ToPixels({0, canvas.safeMin.y + hudBand}).y : 0;
    const float bottom = canvas.ToPixels({0, canvas.safeMax.y}).y;
    // The play zoom: a window changed during a zoom-out is framed for the play that follows it.
    const float size = startCameraSize > 0 ? startCameraSize : mainCamera->orthographicSize;
    float zoom = 1, shift = 0;  // shift: pixels down
    if (size > 0 && bottom > top) {
        // Pixels per world unit before zooming: size 10 in a window 2000 pixels high gives 100.
        const float k = h / (2 * size);
        const float needed = (playAbove + playBelow) * k;
        // Continuing those numbers, playAbove 12 and playBelow 6 need 1800 pixels; between top 200
        // and bottom 1700 there are 1500, so zoom is 1.2.
        zoom = std::max(1.0f, needed / (bottom - top));
        // Here play spans 0 to 1500, so it shifts down by 200 and ends exactly at 1700. One
        // correction is enough, since the zoom has already made the span fit between the two
        // edges.
        const float above = 0.5f * h - playAbove * k / zoom, below = 0.5f * h + playBelow * k / zoom;
        if (above < top)
            shift = top - above;
        else if (below > bottom)
            shift = bottom - below;
    }
    mainCamera->frameZoom = zoom;
    // Between the side insets, and clear of the HUD band and the bottom edge.
    const float sides = 0.5f * (canvas.ToPixels(canvas.safeMin).x + canvas.ToPixels(canvas.safeMax).x) -
                        0.5f * static_cast<float>(view.width);
    // Both parts are in half window heights: 200 pixels of 2000 become 0.2.
    mainCamera->frameShift = {sides / (0.5f * h), shift / (0.5f * h)};
}

void CameraController::OnStart() { startCameraSize = mainCamera ? mainCamera->orthographicSize : 0; }

Task CameraController::zoomOut() {
    // The current position as target makes this a change of size only. The task goes to the
    // caller, whereas zoomIn starts its own.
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

// lerpSpeed is used as a duration: the moves pass moveDuration for it.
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
