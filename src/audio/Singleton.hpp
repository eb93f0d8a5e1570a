// Base for single-instance components: a persistent one survives scene loads and a later copy removes
// its whole object. (The audio manager replaces this creation step with its own.)
#pragma once

#include "engine/scene/Component.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"

namespace qvr {

template <class T>
class Singleton : public Component {
public:
    bool isPersistant = false;
    static Ref<T> instance;

    void OnCreate() override {
        if (isPersistant && instance) {
            GetScene().Destroy(Object());
            return;
        }
        instance = RefTo(static_cast<T*>(this));
        if (isPersistant) GetScene().KeepAcrossLoads(Object());
    }
};

template <class T>
Ref<T> Singleton<T>::instance;

}  // namespace qvr
