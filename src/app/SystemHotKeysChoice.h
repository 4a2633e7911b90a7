#pragma once

#include "platform/input/SystemHotKeys.h"

#include <memory>

namespace sablewick {

// The hot keys of the desktop session. On Wayland the global shortcuts portal where the desktop
// offers it; never grabs on Xwayland, whose keys reach it only while one of its windows is in
// front. On X11 grabs on the root window of the display. Otherwise, or when these cannot be
// reached, an object that refuses every key.
std::unique_ptr<SystemHotKeys> makeSystemHotKeys(bool waylandSession);

}  // namespace sablewick
