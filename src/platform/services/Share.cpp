/*
 * Records a share, with its chooser settings, in the active trace if there is one, then hands just
 * the text to deliver when that is set.
 */
#include "platform/services/Share.hpp"

#include "engine/core/Trace.hpp"

namespace qvr {

void LocalShareService::ShareText(const std::string& text, bool showChooser,
                                  const std::string& chooserTitle) {
    if (auto* t = Trace::Active())
        t->Record("share",
                  JsonObject().Str("text", text).Bool("chooser", showChooser).Str("title", chooserTitle));
    if (deliver) deliver(text);
}

}  // namespace qvr
