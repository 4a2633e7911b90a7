/*
 * Checks for a compositing manager on a connection opened here and let go on return, and writes
 * the workspace and stacking hints into a window's own properties on the caller's connection. The
 * existing state atoms are read first and merged with the two wanted ones, so states set earlier
 * stay.
 */
#include "platform/x11/X11FloatingWindow.h"

#include "platform/system/PlatformLog.h"
#include "platform/x11/X11Error.h"
#include "platform/x11/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sablewick {
namespace X11FloatingWindow {

namespace {

// The value written to _NET_WM_DESKTOP to ask for every workspace.
constexpr unsigned long kEveryWorkspace = 0xFFFFFFFF;

// A display that cannot be opened is logged and answered with null, so callers say false instead
// of throwing.
X11Connection connect()
{
    try {
        return openX11Connection();
    } catch (const X11Error& e) {
        qCWarning(lcPlatform) << "A floating window cannot be placed on every workspace:" << e.what();
        return nullptr;
    }
}

std::vector<Atom> atomsOf(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    // Reads at most 64 atoms (the length counts 32-bit units); a property of another type or
    // format gives an empty list. Xlib hands 32-bit items back as longs, hence the unsigned long
    // cast.
    if (XGetWindowProperty(display, window, property, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data)
            == Success
        && data) {
        if (type == XA_ATOM && format == 32) {
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            atoms.assign(values, values + count);
        }
        XFree(data);
    }
    return atoms;
}

}  // namespace

bool compositingManagerRunning()
{
    const X11Connection connection = connect();
    if (!connection)
        return false;
    Display* display = connection.get();
    // Screen 0 gives _NET_WM_CM_S0; no owner means no compositing manager.
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None;
}

void keepOnEveryWorkspace(Display* display, std::uint32_t window)
{
    const Atom desktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const unsigned long everywhere = kEveryWorkspace;
    XChangeProperty(display, window, desktop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&everywhere), 1);
    // Qt adds the states it knows (above) to these when it maps the window, and keeps these.
    std::vector<Atom> states = atomsOf(display, window, state);
    for (const char* name : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE"}) {
        const Atom wanted = XInternAtom(display, name, False);
        if (std::find(states.begin(), states.end(), wanted) == states.end())
            states.push_back(wanted);
    }
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    // Only flushed: the requests reach the server without waiting for any reply.
    XFlush(display);
}

}  // namespace X11FloatingWindow
}  // namespace sablewick
