/*
 * Walks up the window tree with one XQueryTree round trip per level, gathering the window and each
 * ancestor until the parent is the root; x11TopLevelWindow takes the last one gathered.
 */
#include "platform/x11/X11WindowTree.h"

#include <X11/Xlib.h>

namespace sablewick {

std::vector<unsigned long> x11WindowAndAncestors(Display* display, unsigned long window)
{
    std::vector<unsigned long> line;
    // The line may hold at most kX11WindowDepthLimit + 1 windows (65); a walk longer than that
    // gives up empty.
    while (window != None && static_cast<int>(line.size()) <= kX11WindowDepthLimit) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return {};
        if (children)
            XFree(children);
        if (parent == None)
            return {};  // the root itself
        line.push_back(window);
        if (parent == root)
            return line;
        window = parent;
    }
    return {};
}

unsigned long x11TopLevelWindow(Display* display, unsigned long window)
{
    const std::vector<unsigned long> line = x11WindowAndAncestors(display, window);
    return line.empty() ? 0 : line.back();
}

}  // namespace sablewick
