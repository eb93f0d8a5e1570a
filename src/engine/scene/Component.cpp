/*
 * Passes a component's requests on to its scene, which it reaches through the object it is
 * attached to.
 */
#include "engine/scene/Component.hpp"

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"

namespace qvr {

Scene& Component::GetScene() const { return object_->GetScene(); }

Engine& Component::GetEngine() const { return GetScene().GetEngine(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // A moved version makes the scene look again at the starts and steps it parked.
    if (object_) ++object_->GetScene().enabledVersion_;
}

void Component::WakeFrames() {
    hasFrameStep_ = true;
    // One still listed, even if parked, needs only the flag; a second entry would step it twice.
    if (!inFrameList_ && object_ && life_->alive) object_->GetScene().RejoinFrameSteps(*this);
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !IsDestroyed() && object_->ActiveInHierarchy();
}

TaskHandle Component::StartTask(Task task) { return GetScene().Tasks().Start(*this, std::move(task)); }
void Component::StopTask(TaskHandle handle) { GetScene().Tasks().Stop(handle); }
void Component::StopAllTasks() { GetScene().Tasks().StopAllOf(*this); }

}  // namespace qvr
