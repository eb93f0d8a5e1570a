// What the game hands to the page: a text to share (the Web Share API where the browser has it, else the
// clipboard, with a short note on the page) and a link to open (a new tab). Both run inside the frame
// that handled the tap, within the browser's allowance for actions that need a user gesture.
#pragma once

#include <string>

namespace qvr::web {

enum class ShareRoute { ShareSheet, Clipboard, Unavailable };

class WebShare {
public:
    // Shares `text` and says which way it went. The share sheet's own outcome (sent or cancelled) arrives
    // later and is not the game's business.
    static ShareRoute Share(const std::string& text);
    // Opens `url` in a new tab, without giving that page a handle on this one. False (one log line) when
    // the browser throws; a popup blocker that silently drops the tab cannot be seen from here.
    static bool OpenInNewTab(const std::string& url);
    // What a browser can open for `url`: itself, or a store page for an app-store link.
    static std::string BrowserUrl(const std::string& url);
};

}  // namespace qvr::web
