/*
 * Hides exactly the windows showing now and brings only those back where they stood.
 */
#include "app/TopLevelWindows.h"

namespace sablewick {

void TopLevelWindows::hide()
{
    m_hidden = ownWindowsOnScreen();
    for (const WindowPlace& place : m_hidden)
        place.window->hide();
}

void TopLevelWindows::show(bool activate)
{
    // Emptying the list means a second show without a new hide restores nothing.
    bringBackInPlace(std::exchange(m_hidden, {}), activate);
}

}  // namespace sablewick
