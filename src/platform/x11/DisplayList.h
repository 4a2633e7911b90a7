#pragma once

#include "platform/screen/DisplayLayout.h"
#include "platform/x11/X11Error.h"

namespace sablewick {

namespace DisplayList {

// The monitors of the X server named by DISPLAY (XRandR monitors; the whole screen as one display
// when the server reports none). Throws X11Error when no X server answers.
DisplayLayout current();

}  // namespace DisplayList
}  // namespace sablewick
