/*
 * Splits XDG_CURRENT_DESKTOP at colons and reports whether any entry is sway, ignoring case; an
 * unset variable gives false.
 */
#include "platform/wayland/WaylandDesktop.h"

#include <QString>
#include <QStringList>

namespace sablewick {

bool isSwayDesktop()
{
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    return desktop.split(QLatin1Char(':')).contains(QLatin1String("sway"), Qt::CaseInsensitive);
}

}  // namespace sablewick
