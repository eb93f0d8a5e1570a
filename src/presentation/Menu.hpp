// The home, pause and game-over panels (placeholder until the menu lands: nothing is shown).
#pragma once

#include "platform/Component.hpp"
#include "platform/Task.hpp"

namespace qvr {

class Menu : public Component {
public:
    static inline bool ShouldShowHome = true;
    bool IsShowing() const { return false; }
    void ShowGameOver(bool /*watchAdToResumeAvaiable*/) {}
    Task HideGameOver() { return Task(); }
};

}  // namespace qvr
