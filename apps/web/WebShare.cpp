#include "WebShare.hpp"

#include <emscripten.h>

#include "engine/core/Log.hpp"

namespace qvr::web {
namespace {

// 0 share sheet, 1 clipboard, 2 neither. The note element is index.html's (#note).
// clang-format off
EM_JS(int, qvr_share_text, (const char* textPtr), {
    var text = UTF8ToString(textPtr);
    function note(message) {
        var el = document.getElementById("note");
        if (!el) return;
        el.textContent = message;
        el.classList.add("shown");
        clearTimeout(el.qvrTimer);
        el.qvrTimer = setTimeout(function() { el.classList.remove("shown"); }, 2500);
    }
    function copyByCommand() {
        var area = document.createElement("textarea");
        area.value = text;
        area.setAttribute("readonly", "");
        area.style.position = "fixed";
        area.style.opacity = "0";
        document.body.appendChild(area);
        area.select();
        var ok = false;
        try { ok = document.execCommand("copy"); } catch (e) {}
        document.body.removeChild(area);
        return ok;
    }
    try {
        if (navigator.share && (!navigator.canShare || navigator.canShare({text: text}))) {
            navigator.share({text: text}).catch(function(e) {
                // Cancelled by the player: nothing to do. Refused (no gesture, not allowed): copy instead.
                if (e && e.name === "AbortError") return;
                if (copyByCommand()) note("Copied to the clipboard");
            });
            return 0;
        }
    } catch (e) {}
    if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(text).then(function() { note("Copied to the clipboard"); }, function() {
            note(copyByCommand() ? "Copied to the clipboard" : "Could not copy the text");
        });
        return 1;
    }
    if (copyByCommand()) {
        note("Copied to the clipboard");
        return 1;
    }
    note("This browser cannot share or copy the text");
    return 2;
});
// clang-format on

// With "noopener" window.open returns null even when the tab opened, so only a thrown error counts.
// clang-format off
EM_JS(int, qvr_open_tab, (const char* urlPtr), {
    try {
        window.open(UTF8ToString(urlPtr), "_blank", "noopener");
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

}  // namespace

ShareRoute WebShare::Share(const std::string& text) {
    switch (qvr_share_text(text.c_str())) {
        case 0: return ShareRoute::ShareSheet;
        case 1: return ShareRoute::Clipboard;
        default:
            Log::Warning("This browser can neither share nor copy; nothing was shared");
            return ShareRoute::Unavailable;
    }
}

std::string WebShare::BrowserUrl(const std::string& url) {
    // "market:" links are Android's way into its store app; a browser goes to the store's web page.
    static const std::string kMarket = "market://", kStorePage = "https://play.google.com/store/apps/";
    if (url.compare(0, kMarket.size(), kMarket) == 0) return kStorePage + url.substr(kMarket.size());
    return url;
}

bool WebShare::OpenInNewTab(const std::string& url) {
    std::string target = BrowserUrl(url);
    if (qvr_open_tab(target.c_str()) != 0) return true;
    Log::Warning("The browser refused to open " + target);
    return false;
}

}  // namespace qvr::web
