// Facts about the running platform and the few actions the game asks of it.
#pragma once

#include <functional>
#include <string>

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

    std::function<void()> onQuit;
    std::function<void(const std::string&)> onOpenUrl;

    static const char* Name(RuntimePlatform p);

private:
    int targetFrameRate_ = -1;
    bool quitRequested_ = false;
};

}  // namespace qvr
