/*
 * Builds the X display layout from XRandR monitors when the server offers XRandR 1.5 or later.
 * When it has no monitor to show, it falls back to one display covering the whole screen. It then
 * orders the list with the primary display first and the rest by position.
 */
#include "platform/x11/DisplayList.h"

#include "platform/x11/X11Connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>

namespace sablewick {

namespace {

// Returns an empty name for None or when the server gives no name; the Xlib copy is freed after
// conversion.
QString atomName(Display* display, Atom atom)
{
    if (atom == None)
        return {};
    char* name = XGetAtomName(display, atom);
    if (!name)
        return {};
    QString text = QString::fromUtf8(name);
    XFree(name);
    return text;
}

}  // namespace

namespace DisplayList {

DisplayLayout current()
{
    const X11Connection connection = openX11Connection();
    Display* display = connection.get();
    const Window root = DefaultRootWindow(display);
    DisplayLayout layout;
    layout.root = QSize(DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)));

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // XRRGetMonitors is part of XRandR 1.5, so older servers go straight to the fallback.
    const bool monitors = XRRQueryExtension(display, &eventBase, &errorBase) &&
                          XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 5));
    if (monitors) {
        int count = 0;
        // True asks for active monitors only.
        XRRMonitorInfo* infos = XRRGetMonitors(display, root, True, &count);
        // Monitors without an output (made with xrandr --setmonitor) get numbers above any
        // output's, which are 29-bit X resource ids.
        std::uint32_t virtualID = 0x20000000;
        for (int i = 0; i < count; ++i) {
            const XRRMonitorInfo& m = infos[i];
            // Monitors with no area are skipped.
            if (m.width <= 0 || m.height <= 0)
                continue;
            DisplayInfo info;
            // A monitor with outputs takes its first output's id; the i-th monitor without any
            // takes virtualID + i.
            info.id = m.noutput > 0 ? static_cast<std::uint32_t>(m.outputs[0]) : virtualID + static_cast<std::uint32_t>(i);
            info.name = atomName(display, m.name);
            info.geometry = QRect(m.x, m.y, m.width, m.height);
            info.primary = m.primary;
            layout.displays.push_back(info);
        }
        if (infos)
            XRRFreeMonitors(infos);
    }
    if (layout.displays.empty()) {
        // A server without monitors (or without XRandR) is one display: the whole screen.
        layout.displays.push_back({1, QStringLiteral("Screen"), QRect(QPoint(0, 0), layout.root), true});
    }
    // stable_sort keeps the server's order among equal entries. For example, a primary monitor at
    // x=1920 comes first, then x=0 before x=3840, and at equal x the smaller y comes first.
    std::stable_sort(layout.displays.begin(), layout.displays.end(), [](const DisplayInfo& a, const DisplayInfo& b) {
        if (a.primary != b.primary)
            return a.primary;
        if (a.geometry.x() != b.geometry.x())
            return a.geometry.x() < b.geometry.x();
        return a.geometry.y() < b.geometry.y();
    });
    return layout;
}

}  // namespace DisplayList
}  // namespace sablewick
