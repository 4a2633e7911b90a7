#include "platform/x11/X11WindowEraser.h"

#include "platform/x11/X11Error.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11WindowTree.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstring>

namespace sablewick {

namespace {

struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDeleter>;
using SharedImage = std::shared_ptr<XImage>;

// Only the layout every server on a little-endian machine gives: 32 bits a pixel, B G R X/A.
bool plainPixels(const XImage* image)
{
    return image && image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
}

std::uint32_t* row(XImage* image, int y)
{
    return reinterpret_cast<std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
}

// Reads `part` (root coordinates) of a drawable whose top-left corner lies at `origin`.
ImagePtr read(Display* display, unsigned long drawable, QPoint origin, QRect part)
{
    const QRect local = part.translated(-origin);
    ImagePtr image(XGetImage(display, drawable, local.x(), local.y(), static_cast<unsigned>(local.width()),
                             static_cast<unsigned>(local.height()), AllPlanes, ZPixmap));
    return plainPixels(image.get()) ? std::move(image) : nullptr;
}

// Puts `source`, which shows the root's `part`, into `target`, which shows `area`. Premultiplied
// alpha (32-bit windows) lies over what is there; other pixels replace it.
void paint(XImage* target, QRect area, const XImage* source, QRect part, bool blend)
{
    const QRect shared = part & area;
    for (int y = shared.top(); y <= shared.bottom(); ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(
                               source->data + static_cast<std::ptrdiff_t>(y - part.top()) * source->bytes_per_line)
            + (shared.left() - part.left());
        std::uint32_t* to = row(target, y - area.top()) + (shared.left() - area.left());
        if (!blend) {
            std::memcpy(to, from, static_cast<std::size_t>(shared.width()) * 4);
            continue;
        }
        for (int x = 0; x < shared.width(); ++x) {
            const std::uint32_t s = from[x];
            const std::uint32_t keep = 255 - (s >> 24);
            const std::uint32_t d = to[x];
            std::uint32_t mixed = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t c = ((s >> shift) & 0xff) + (((d >> shift) & 0xff) * keep + 127) / 255;
                mixed |= std::min<std::uint32_t>(c, 255) << shift;
            }
            to[x] = mixed;
        }
    }
}

void fill(XImage* target, QRect area, QRect part, std::uint32_t pixel)
{
    const QRect shared = part & area;
    for (int y = shared.top(); y <= shared.bottom(); ++y) {
        std::uint32_t* to = row(target, y - area.top()) + (shared.left() - area.left());
        std::fill(to, to + shared.width(), pixel);
    }
}

}  // namespace

struct X11WindowEraser::State {
    // A viewable child of the root, bottom to top.
    struct Shown {
        Window window = 0;
        QRect frame;               // root coordinates, border included: the pixmap's extent
        std::vector<QRect> shape;  // root coordinates; the whole frame when not shaped
        int border = 0;
        bool alpha = false;
        bool leftOut = false;
        Pixmap pixmap = 0;         // named only for windows over a window taken out
    };

    Display* display = nullptr;
    Window root = 0;
    QRect screen;
    Atom wallpaperAtoms[2] = {0, 0};
    bool changed = true;
    bool leftOutMoved = false;           // since the stacking was last made ready for a picture
    std::vector<std::uint32_t> windows;  // as last asked for
    std::vector<Shown> stack;
    // What lies under every window under each window taken out (the wallpaper, else the root's
    // own background), read when the stacking is read.
    std::vector<std::pair<QRect, SharedImage>> bottom;
    // The root's background under each hole as last read: it changes without a word to anyone.
    std::vector<std::pair<QRect, SharedImage>> rootBackground;
    std::vector<Window> probes;  // windows of our own that read the root's background

    void freePixmaps()
    {
        for (Shown& shown : stack)
            if (shown.pixmap)
                XFreePixmap(display, shown.pixmap);
        stack.clear();
    }

    void noteEvents()
    {
        while (XEventsQueued(display, QueuedAfterReading) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify) {
                if (event.xproperty.atom == wallpaperAtoms[0] || event.xproperty.atom == wallpaperAtoms[1])
                    changed = true;
                continue;
            }
            const Window subject = subjectOf(event);
            if (isProbe(subject))
                continue;
            changed = true;
            // A window that maps may be one of ours in its frame; one of ours that goes or moves
            // changes what a picture shows of it.
            leftOutMoved = leftOutMoved || event.type == MapNotify
                || std::any_of(stack.begin(), stack.end(),
                               [&](const Shown& shown) { return shown.leftOut && shown.window == subject; });
        }
    }

    // The window that a change reported to the root's children is about.
    static Window subjectOf(const XEvent& event)
    {
        switch (event.type) {
        case CreateNotify:
            return event.xcreatewindow.window;
        case DestroyNotify:
            return event.xdestroywindow.window;
        case MapNotify:
            return event.xmap.window;
        case UnmapNotify:
            return event.xunmap.window;
        case ConfigureNotify:
            return event.xconfigure.window;
        case ReparentNotify:
            return event.xreparent.window;
        case GravityNotify:
            return event.xgravity.window;
        case CirculateNotify:
            return event.xcirculate.window;
        default:
            return 0;
        }
    }

    bool isProbe(Window window) const
    {
        return window && std::find(probes.begin(), probes.end(), window) != probes.end();
    }

    // The root window's own background under `part` (a plain colour or a tile), as the screen
    // shows it where no window lies: a window of ours that takes its background from the root is
    // put under every other window for a moment, and the server paints it. It changes nothing on
    // the screen, where it shows the very background it reads.
    ImagePtr readRootBackground(QRect part)
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixmap = ParentRelative;
        takeX11Error();
        const Window probe = XCreateWindow(display, root, part.x(), part.y(), static_cast<unsigned>(part.width()),
                                           static_cast<unsigned>(part.height()), 0, CopyFromParent, InputOutput,
                                           CopyFromParent, CWOverrideRedirect | CWBackPixmap, &attributes);
        probes.push_back(probe);
        XLowerWindow(display, probe);
        XMapWindow(display, probe);
        const Pixmap pixmap = XCompositeNameWindowPixmap(display, probe);
        XSync(display, False);
        ImagePtr image;
        if (!takeX11Error())
            image = read(display, pixmap, part.topLeft(), part);
        XFreePixmap(display, pixmap);
        XDestroyWindow(display, probe);
        XSync(display, False);
        takeX11Error();
        return image;
    }

    // The root's background under `part`, read again only when no hole lay there before.
    SharedImage rootBackgroundUnder(QRect part, std::vector<std::pair<QRect, SharedImage>>& kept)
    {
        const auto cached = std::find_if(rootBackground.begin(), rootBackground.end(),
                                         [&](const auto& entry) { return entry.first == part; });
        SharedImage image = cached != rootBackground.end() ? cached->second : SharedImage(readRootBackground(part));
        if (image)
            kept.emplace_back(part, image);
        return image;
    }

    std::vector<Window> childrenOf(Window window)
    {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::vector<Window> list;
        if (XQueryTree(display, window, &rootReturn, &parent, &children, &count) && children) {
            list.assign(children, children + count);
            XFree(children);
        }
        return list;
    }

    std::vector<QRect> shapeOf(Window window, QRect frame, int border)
    {
        Bool bounding = False, clip = False;
        int bx = 0, by = 0, cx = 0, cy = 0;
        unsigned bw = 0, bh = 0, cw = 0, ch = 0;
        if (!XShapeQueryExtents(display, window, &bounding, &bx, &by, &bw, &bh, &clip, &cx, &cy, &cw, &ch)
            || !bounding)
            return {frame};
        int count = 0, ordering = 0;
        XRectangle* rectangles = XShapeGetRectangles(display, window, ShapeBounding, &count, &ordering);
        std::vector<QRect> shape;
        // The bounding shape is given from the inside corner; the frame starts at the border's.
        const QPoint inside = frame.topLeft() + QPoint(border, border);
        for (int i = 0; i < count; ++i)
            shape.push_back(QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height)
                                .translated(inside)
                            & frame);
        if (rectangles)
            XFree(rectangles);
        return shape;
    }

    ImagePtr readWallpaper(QRect part)
    {
        for (Atom atom : wallpaperAtoms) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            Pixmap pixmap = 0;
            if (XGetWindowProperty(display, root, atom, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &data)
                    == Success
                && data) {
                if (type == XA_PIXMAP && format == 32 && count == 1)
                    pixmap = static_cast<Pixmap>(*reinterpret_cast<unsigned long*>(data));
                XFree(data);
            }
            if (!pixmap)
                continue;
            Window pixmapRoot = 0;
            int x = 0, y = 0;
            unsigned width = 0, height = 0, border = 0, depth = 0;
            if (!XGetGeometry(display, pixmap, &pixmapRoot, &x, &y, &width, &height, &border, &depth) || depth < 24)
                continue;
            // Setters make it the screen's size; a smaller one would be tiled, which is not read.
            if (QRect(0, 0, static_cast<int>(width), static_cast<int>(height)).contains(part))
                return read(display, pixmap, QPoint(0, 0), part);
        }
        return nullptr;
    }

    void readStacking(const std::vector<std::uint32_t>& asked)
    {
        freePixmaps();
        bottom.clear();
        windows = asked;
        changed = false;
        std::vector<Window> tops;
        for (std::uint32_t window : asked)
            if (const Window top = x11TopLevelWindow(display, window))
                tops.push_back(top);
        for (Window child : childrenOf(root)) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(display, child, &a) || a.map_state != IsViewable || a.c_class == InputOnly)
                continue;
            const QRect frame(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
            const bool leftOut = std::find(tops.begin(), tops.end(), child) != tops.end();
            stack.push_back({child, frame, {}, a.border_width, a.depth == 32, leftOut, 0});
        }
        std::vector<QRect> holes;
        for (const Shown& shown : stack)
            if (shown.leftOut && !(shown.frame & screen).isEmpty())
                holes.push_back(shown.frame & screen);
        for (Shown& shown : stack) {
            if (shown.leftOut
                || std::none_of(holes.begin(), holes.end(), [&](QRect hole) { return hole.intersects(shown.frame); }))
                continue;
            shown.shape = shapeOf(shown.window, shown.frame, shown.border);
            takeX11Error();
            shown.pixmap = XCompositeNameWindowPixmap(display, shown.window);
            XSync(display, False);
            if (takeX11Error())
                shown.pixmap = 0;  // gone already, or not redirected (a compositor's own overlay)
        }
        std::vector<std::pair<QRect, SharedImage>> keptBackground;
        for (QRect hole : holes) {
            SharedImage under(readWallpaper(hole));
            if (!under)
                under = rootBackgroundUnder(hole, keptBackground);
            bottom.emplace_back(hole, std::move(under));
        }
        rootBackground = std::move(keptBackground);
    }
};

bool X11WindowEraser::available(Display* display)
{
    int event = 0, error = 0, major = 0, minor = 4;  // in: ours; out: the server's
    if (!XCompositeQueryExtension(display, &event, &error))
        return false;
    XCompositeQueryVersion(display, &major, &minor);
    return major > 0 || minor >= 2;
}

X11WindowEraser::X11WindowEraser(Display* display)
    : m_state(std::make_unique<State>())
{
    if (!available(display))
        throw X11Error("The X server cannot keep windows apart (no Composite extension).");
    State& s = *m_state;
    s.display = display;
    s.root = DefaultRootWindow(display);
    const int screen = DefaultScreen(display);
    s.screen = QRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
    s.wallpaperAtoms[0] = XInternAtom(display, "_XROOTPMAP_ID", False);
    s.wallpaperAtoms[1] = XInternAtom(display, "ESETROOT_PMAP_ID", False);
    takeX11Error();
    XSelectInput(display, s.root, SubstructureNotifyMask | PropertyChangeMask);
    XCompositeRedirectSubwindows(display, s.root, CompositeRedirectAutomatic);
    XSync(display, False);
    if (takeX11Error())
        throw X11Error("The X server refused to keep windows apart.");
}

X11WindowEraser::~X11WindowEraser() { m_state->freePixmaps(); }

void X11WindowEraser::prepare(const std::vector<std::uint32_t>& windows)
{
    State& s = *m_state;
    s.noteEvents();
    s.leftOutMoved = false;
    if (!windows.empty() && (s.changed || windows != s.windows))
        s.readStacking(windows);
}

bool X11WindowEraser::leftOutWindowsMoved()
{
    State& s = *m_state;
    s.noteEvents();
    return s.leftOutMoved;
}

void X11WindowEraser::erase(_XImage* image, QRect area, const std::vector<std::uint32_t>& windows)
{
    State& s = *m_state;
    if (windows.empty())
        return;
    // The stacking as prepare() read it, before the picture: a change reported since came later
    // than the picture, or the picture would have been taken again.
    if (windows != s.windows)
        s.readStacking(windows);
    if (!plainPixels(image))
        return;
    for (const State::Shown& out : s.stack) {
        if (!out.leftOut)
            continue;
        const QRect hole = out.frame & area;
        if (hole.isEmpty())
            continue;
        const auto bottom = std::find_if(s.bottom.begin(), s.bottom.end(),
                                         [&](const auto& b) { return b.first == (out.frame & s.screen); });
        if (bottom != s.bottom.end() && bottom->second)
            paint(image, area, bottom->second.get(), bottom->first, false);
        else
            fill(image, area, hole, 0);
        for (const State::Shown& shown : s.stack) {
            if (shown.leftOut || !shown.pixmap)
                continue;
            for (QRect outline : shown.shape) {
                const QRect part = outline & hole;
                if (part.isEmpty())
                    continue;
                if (const ImagePtr picture = read(s.display, shown.pixmap, shown.frame.topLeft(), part))
                    paint(image, area, picture.get(), part, shown.alpha);
            }
        }
    }
    // A window that went in the meantime leaves its error here, not on the next grab.
    takeX11Error();
}

}  // namespace sablewick
