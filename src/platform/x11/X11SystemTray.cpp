/*
 * Finds the default screen's system tray as the owner of its _NET_SYSTEM_TRAY_S selection and
 * reads the foreground from the tray's colour property as 0xRRGGBB. A missing X server is logged
 * and yields none instead of throwing. The calls are synced at the end so that an error raised by
 * a tray that vanished meanwhile is seen here. Such an error discards any colour already read.
 */
#include "platform/x11/X11SystemTray.h"

#include "platform/system/PlatformLog.h"
#include "platform/x11/X11Error.h"
#include "platform/x11/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace sablewick {

std::optional<std::uint32_t> systemTrayForeground()
{
    // Declared before the try so that a failed open can be caught and the connection still used
    // afterwards.
    X11Connection connection;
    try {
        connection = openX11Connection();
    } catch (const X11Error& e) {
        qCWarning(lcPlatform) << "The system tray cannot be looked for:" << e.what();
        return std::nullopt;
    }
    Display* display = connection.get();
    // Screen 0, for example, gives "_NET_SYSTEM_TRAY_S0".
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    const Window tray = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
    if (tray == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Twelve cardinals: foreground, error, warning and success, each as 16-bit red, green, blue.
    const int status = XGetWindowProperty(display, tray, XInternAtom(display, "_NET_SYSTEM_TRAY_COLORS", False), 0, 12,
                                          False, XA_CARDINAL, &type, &format, &count, &remaining, &data);
    std::optional<std::uint32_t> foreground;
    // Only the first three values, the foreground's red, green and blue, are needed.
    if (status == Success && type == XA_CARDINAL && format == 32 && count >= 3) {
        // Xlib hands 32-bit items as longs.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        // Keeps the top byte of each 16-bit channel: 0xFFFF gives 0xFF and 0x8000 gives 0x80.
        const auto channel = [values](int i) { return std::uint32_t((values[i] & 0xFFFF) >> 8); };
        foreground = channel(0) << 16 | channel(1) << 8 | channel(2);
    }
    if (data)
        XFree(data);
    // Waits until the server has handled every request, so that takeX11Error sees any error they
    // caused.
    XSync(display, False);
    // The tray may have gone between the two requests; that is no tray.
    if (takeX11Error())
        return std::nullopt;
    return foreground;
}

}  // namespace sablewick
