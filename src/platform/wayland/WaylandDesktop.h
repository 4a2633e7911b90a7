#pragma once

namespace sablewick {

// Whether the desktop is sway: it tiles windows at the sizes it chooses, whatever their least size,
// floats one whose least and greatest sizes are the same as it maps, and centres floating windows.
bool isSwayDesktop();

}  // namespace sablewick
