// The platform's share sheet: shares a text, optionally through an app chooser with a title.
#pragma once

#include <string>

#include "engine/core/Function.hpp"

namespace qvr {

class ShareService {
public:
    virtual ~ShareService() = default;
    virtual void ShareText(const std::string& text, bool showChooser, const std::string& chooserTitle) = 0;
};

// Records the share in the trace and hands the text to the front-end (clipboard, Web Share API, ...).
class LocalShareService : public ShareService {
public:
    void ShareText(const std::string& text, bool showChooser, const std::string& chooserTitle) override;
    Function<void(const std::string& text)> deliver;
};

}  // namespace qvr
