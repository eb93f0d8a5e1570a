// Facts about the running platform and the few actions the game asks of it.
#pragma once

#include <string>

#include "engine/core/CallbackList.hpp"
#include "engine/core/Function.hpp"

namespace qvr {

enum class RuntimePlatform { Android, IPhone, Other };

class Platform {
public:
    RuntimePlatform runtime = RuntimePlatform::Android;
    bool isDebugBuild = false;

    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // Both are recorded in the trace and handed to the front-end's hooks.
    void Quit();
    void OpenURL(const std::string& url);
    bool QuitRequested() const { return quitRequested_; }

    // The window lost focus or was minimised, or the page was hidden; the game pauses.
    void NotifyFocusLost() { onFocusLost.Raise(); }
    CallbackList<> onFocusLost;

    // A short message for the player (the scene shows it as a toast), e.g. "copied to the clipboard".
    void Toast(const std::string& text) { onToast.Raise(text); }
    CallbackList<const std::string&> onToast;

    Function<void()> onQuit;
    Function<void(const std::string&)> onOpenUrl;

    static const char* Name(RuntimePlatform p);

private:
    int targetFrameRate_ = -1;
    bool quitRequested_ = false;
};

}  // namespace qvr
