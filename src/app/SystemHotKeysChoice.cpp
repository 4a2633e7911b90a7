/*
 * Picks the hot-key backend for the session: the portal on Wayland, root-window grabs when DISPLAY
 * is set, and otherwise, or when opening fails, NoSystemHotKeys.
 */
#include "app/SystemHotKeysChoice.h"

#include "platform/wayland/PortalHotKeys.h"
#include "platform/x11/X11HotKeys.h"

namespace sablewick {

std::unique_ptr<SystemHotKeys> makeSystemHotKeys(bool waylandSession)
{
    if (waylandSession) {
        if (auto keys = PortalHotKeys::open())
            return keys;
    } else if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        // A session that is not Wayland and has no DISPLAY skips X11 and falls through to the
        // refusing object.
        if (auto keys = X11HotKeys::open())
            return keys;
    }
    return std::make_unique<NoSystemHotKeys>();
}

}  // namespace sablewick
