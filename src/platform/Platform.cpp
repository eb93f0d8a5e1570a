/*
 * Turns the game's quit and link requests into a trace record first and a hook call second, either
 * skipped when absent.
 */
#include "platform/Platform.hpp"

#include "engine/core/Trace.hpp"

namespace qvr {

void Platform::Quit() {
    // Set before the hook runs, so onQuit already sees QuitRequested() as true.
    quitRequested_ = true;
    if (auto* t = Trace::Active()) t->Record("quit");
    if (onQuit) onQuit();
}

void Platform::OpenURL(const std::string& url) {
    if (auto* t = Trace::Active()) t->Record("url", JsonObject().Str("url", url));
    if (onOpenUrl) onOpenUrl(url);
}

const char* Platform::Name(RuntimePlatform p) {
    switch (p) {
        case RuntimePlatform::Android: return "android";
        case RuntimePlatform::IPhone: return "ios";
        case RuntimePlatform::Other: return "other";
    }
    return "other";
}

}  // namespace qvr
