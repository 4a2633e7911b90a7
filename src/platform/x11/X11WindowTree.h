#pragma once

#include <vector>

typedef struct _XDisplay Display;

namespace sablewick {

// How far up from a window a walk to its top-level window goes. The server keeps a tree, so the
// walk ends at the root; the bound only stops one that windows reparented under it keep leading
// on. Real trees are a handful of levels deep (a client in a window manager's frame, a toolkit's
// embedded windows), far below it, and each level costs one round trip to the server.
constexpr int kX11WindowDepthLimit = 64;

// `window` and its ancestors up to its top-level window, the child of the root that holds it (the
// window itself, or the frame a window manager put it in), `window` first. Empty when `window` is
// the root or no window, when it or an ancestor is gone (the server's error is noted on the
// connection: see takeX11Error), or when the top lies more than kX11WindowDepthLimit levels up.
std::vector<unsigned long> x11WindowAndAncestors(Display* display, unsigned long window);

// The top-level window that holds `window`; 0 where x11WindowAndAncestors finds none.
unsigned long x11TopLevelWindow(Display* display, unsigned long window);

}  // namespace sablewick
