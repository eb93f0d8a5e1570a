/*
 * Shifts the material's texture offset by a fraction of the camera's movement each frame, plus a
 * steady drift in y of speed per second.
 */
#include "presentation/ScrollingBg.hpp"

#include "engine/Engine.hpp"
#include "presentation/PlaySession.hpp"

namespace qvr {

void ScrollingBg::OnFrame() {
    const auto& session = PlaySession::Current();
    // Leaves previousCameraPos as it was, so any camera travel under the menu is applied in one
    // step afterwards.
    if (session && session->IsMenuOpen()) return;
    if (!image || !image->material || !camera) return;
    Vec3 position = camera->Object().Position();
    Vec3 d = position - previousCameraPos;
    previousCameraPos = position;
    double dt = GetEngine().time.DeltaTime();
    Vec2& offset = image->material->textureOffset;
    offset.x = static_cast<float>(offset.x + static_cast<double>(d.x) * 0.01);
    offset.y = static_cast<float>(offset.y + (dt * speed + static_cast<double>(d.y) * 0.02));
}

}  // namespace qvr
