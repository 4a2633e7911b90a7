/*
 * Orders the given X windows bottom to top by where their top-level windows sit among the root's
 * children, on a connection opened for this call alone. childrenOf copies a window's children as
 * XQueryTree reports them. x11StackingOrder turns each root child's position into a level, maps
 * each given window to its top-level window through x11TopLevelWindow, and stable-sorts the given
 * list by that level.
 */
#include "platform/x11/X11WindowStacking.h"

#include "platform/system/PlatformLog.h"
#include "platform/x11/X11Error.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11WindowTree.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <map>

namespace sablewick {

namespace {

// Empty when the query fails; the server's list is copied and freed here, so the caller holds
// nothing Xlib allocated.
std::vector<Window> childrenOf(Display* display, Window window, Window* parent)
{
    Window root = None;
    Window* list = nullptr;
    unsigned int count = 0;
    std::vector<Window> children;
    if (!XQueryTree(display, window, &root, parent, &list, &count))
        return children;
    if (list) {
        children.assign(list, list + count);
        XFree(list);
    }
    return children;
}

}  // namespace

std::vector<unsigned long> x11StackingOrder(const std::vector<unsigned long>& windows)
{
    X11Connection connection;
    try {
        connection = openX11Connection();
    } catch (const X11Error& e) {
        qCWarning(lcPlatform) << "The windows' stacking order cannot be read:" << e.what();
        // Without a connection the given order comes back unchanged.
        return windows;
    }
    Display* display = connection.get();
    const Window root = DefaultRootWindow(display);
    Window none = None;
    const std::vector<Window> stack = childrenOf(display, root, &none);
    std::map<Window, long> level;
    // XQueryTree lists the root's children bottom-most first, so the index is the level: 0 is the
    // lowest window.
    for (std::size_t i = 0; i < stack.size(); ++i)
        level[stack[i]] = static_cast<long>(i);
    std::map<unsigned long, long> rank;
    for (const unsigned long window : windows) {
        const auto found = level.find(x11TopLevelWindow(display, window));
        // A window with no top-level window (x11TopLevelWindow gives 0, which no child matches)
        // ranks -1, below every level, e.g. ranks {3, -1, 0} sort to the -1 window, then 0, then
        // 3.
        rank[window] = found == level.end() ? -1 : found->second;
    }
    XSync(display, False);
    // A window that went away between two requests is simply not found.
    takeX11Error();
    std::vector<unsigned long> ordered = windows;
    // Stable, so windows of equal rank (unknowns, or two in one frame) keep the order they were
    // given in.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&rank](unsigned long a, unsigned long b) { return rank[a] < rank[b]; });
    return ordered;
}

}  // namespace sablewick
