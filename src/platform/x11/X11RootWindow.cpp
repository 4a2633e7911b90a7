/*
 * Serves screenshots of the X screen: its size, the pixels of any part of it with the pointer's
 * picture, and the rectangles of the visible top-level windows. Each public function opens its own
 * connection and works on it only for that call. read() clips the asked area to the screen,
 * fetches it as one ZPixmap image, and turns it into opaque 0xffRRGGBB words through readPixels.
 * It then copies the XFixes cursor image when asked. applicationWindows() walks the root's
 * children from the top, finds each one's client by WM_STATE, and trims the shadow margins that
 * client publishes.
 */
#include "platform/x11/X11RootWindow.h"

#include "platform/x11/X11Error.h"
#include "platform/x11/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <memory>
#include <new>

namespace sablewick {
namespace X11RootWindow {
namespace {

// Frees Xlib-allocated replies with XFree, so every early return releases them; a null reply is
// skipped.
template <class T>
struct XDeleter {
    void operator()(T* p) const
    {
        if (p)
            XFree(p);
    }
};
template <class T>
using XPointer = std::unique_ptr<T, XDeleter<T>>;

// XDestroyImage frees the image's pixel data along with the structure.
struct ImageDeleter {
    void operator()(XImage* image) const
    {
        if (image)
            XDestroyImage(image);
    }
};

QRect rootOf(Display* display)
{
    const int screen = DefaultScreen(display);
    return {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

// The channel's value scaled to 8 bits, for any TrueColor mask.
struct Channel {
    int shift = 0;
    int bits = 0;

    // Counts the trailing zero bits as the shift and the run of ones after them as the width. For
    // example, mask 0xF800 gives shift 11 and bits 5. A zero mask leaves both at 0, and read()
    // then yields 0 for that channel.
    explicit Channel(unsigned long mask)
    {
        if (!mask)
            return;
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        while (mask & 1) {
            mask >>= 1;
            ++bits;
        }
    }
    quint32 read(unsigned long pixel) const
    {
        if (bits == 0)
            return 0;
        const unsigned long value = (pixel >> shift) & ((1ul << bits) - 1);
        // Wide channels keep their top 8 bits: a 10-bit 1023 becomes 255. Narrow ones are scaled
        // to 0..255: a 5-bit 31 gives 31*255/31 = 255, and 16 gives 131.
        return bits >= 8 ? quint32(value >> (bits - 8)) : quint32(value * 255 / ((1ul << bits) - 1));
    }
};

// The image's pixels as opaque 0xffRRGGBB words into `out`, one row after the other.
void readPixels(XImage* image, std::uint32_t* out)
{
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00
        && image->blue_mask == 0xFF && image->byte_order == LSBFirst;
    if (direct) {
        // The common visual: the words are already there apart from the unused top byte.
        for (int y = 0; y < image->height; ++y) {
            // Source rows may be padded to bytes_per_line, while the output is packed at width
            // words a row; ptrdiff_t keeps the offset from overflowing int.
            const auto* src =
                reinterpret_cast<const std::uint32_t*>(image->data + std::ptrdiff_t(y) * image->bytes_per_line);
            std::uint32_t* dst = out + std::ptrdiff_t(y) * image->width;
            for (int x = 0; x < image->width; ++x)
                dst[x] = src[x] | 0xFF000000u;
        }
        return;
    }
    const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
    for (int y = 0; y < image->height; ++y) {
        std::uint32_t* dst = out + std::ptrdiff_t(y) * image->width;
        for (int x = 0; x < image->width; ++x) {
            // XGetPixel copes with any depth and byte order, at the cost of one call a pixel.
            const unsigned long pixel = XGetPixel(image, x, y);
            dst[x] = 0xFF000000u | (red.read(pixel) << 16) | (green.read(pixel) << 8) | blue.read(pixel);
        }
    }
}

// Leaves the pointer fields empty when XFixes is missing or the server returns no cursor image.
void readPointer(Display* display, Picture& picture)
{
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase))
        return;
    XPointer<XFixesCursorImage> cursor(XFixesGetCursorImage(display));
    if (!cursor || cursor->width == 0 || cursor->height == 0)
        return;
    // XFixes hands out premultiplied ARGB in longs, whatever their width.
    const std::size_t count = std::size_t(cursor->width) * cursor->height;
    picture.pointer.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        picture.pointer[i] = std::uint32_t(cursor->pixels[i]);
    picture.pointerSize = QSize(cursor->width, cursor->height);
    // The cursor's x and y give the hot spot's position, so subtracting the hot spot gives the
    // image's corner: pointer (100,50) with hot spot (4,2) puts it at (96,48).
    picture.pointerAt = QPoint(cursor->x - cursor->xhot, cursor->y - cursor->yhot);
}

// Reads at most 16 items. It returns false when the request fails, no data comes back, or the type
// or format differ. On success it replaces the contents of `values`.
bool property(Display* display, Window window, Atom name, Atom type, std::vector<long>& values)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, name, 0, 16, False, type, &actualType, &format, &count, &after, &data)
            != Success
        || !data) {
        return false;
    }
    XPointer<unsigned char> owned(data);
    if (actualType != type || format != 32)
        return false;
    const auto* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + count);
    return true;
}

// The application's own window inside a window manager's frame (the frame itself without a
// window manager): the first window, breadth first, that carries WM_STATE.
Window clientOf(Display* display, Window top, Atom wmState)
{
    // Searches three levels at most: the window, its children and its grandchildren. It falls back
    // to `top` when none carries WM_STATE.
    std::vector<Window> level{top};
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
        std::vector<Window> next;
        for (Window window : level) {
            std::vector<long> state;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // A length of 0 asks only for the property's type. A type other than None therefore
            // shows that WM_STATE is present, whatever its contents.
            if (XGetWindowProperty(display, window, wmState, 0, 0, False, AnyPropertyType, &type, &format, &count,
                                   &after, &data)
                == Success) {
                XPointer<unsigned char> owned(data);
                if (type != None)
                    return window;
            }
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int childCount = 0;
            if (XQueryTree(display, window, &root, &parent, &children, &childCount)) {
                XPointer<Window> owned(children);
                next.insert(next.end(), children, children + childCount);
            }
        }
        level = std::move(next);
    }
    return top;
}

// The window without the shadow margin its client says it draws (left, right, top, bottom). The
// values come from another program: margins that are negative or leave nothing of the window are
// not believed, and the window keeps its own rectangle.
QRect withoutShadow(const QRect& window, const std::vector<long>& extents)
{
    const auto fits = [](long margin, int side) { return margin >= 0 && margin < side; };
    // Needs at least four values; the only caller checks for exactly four.
    const long left = extents[0], right = extents[1], top = extents[2], bottom = extents[3];
    // Window 800x600 with extents 20, 20, 10, 30 becomes (x+20, y+10, 760, 560). Left and right
    // margins of 500 and 400 sum past 800, so the window is kept whole.
    if (!fits(left, window.width()) || !fits(right, window.width()) || !fits(top, window.height())
        || !fits(bottom, window.height()) || left + right >= window.width() || top + bottom >= window.height())
        return window;
    return QRect(window.x() + int(left), window.y() + int(top), window.width() - int(left + right),
                 window.height() - int(top + bottom));
}

}  // namespace

QRect rect()
{
    const X11Connection connection = openX11Connection();
    return rootOf(connection.get());
}

Picture read(const QRect& wanted, bool withPointer)
{
    const X11Connection connection = openX11Connection();
    Display* display = connection.get();
    Picture picture;
    // A wanted area wholly off the screen leaves an empty intersection and throws below.
    picture.area = wanted & rootOf(display);
    const QRect& area = picture.area;
    if (area.isEmpty())
        throw X11Error("The display lies outside the X screen.");
    const std::unique_ptr<XImage, ImageDeleter> image(XGetImage(display, DefaultRootWindow(display), area.x(), area.y(),
                                                                unsigned(area.width()), unsigned(area.height()),
                                                                AllPlanes, ZPixmap));
    if (!image)
        throw X11Error("The X server did not hand out the screen's pixels.");
    // A large area may not fit in memory. bad_alloc is turned into X11Error so callers meet a
    // single exception type.
    try {
        picture.pixels.resize(std::size_t(image->width) * std::size_t(image->height));
    } catch (const std::bad_alloc&) {
        throw X11Error("There is not enough memory for the screenshot.");
    }
    readPixels(image.get(), picture.pixels.data());
    // The pointer is read on the same connection right after the pixels, so both show the same
    // moment.
    if (withPointer)
        readPointer(display, picture);
    return picture;
}

std::vector<QRect> applicationWindows()
{
    const X11Connection connection = openX11Connection();
    Display* display = connection.get();
    const Window rootWindow = DefaultRootWindow(display);
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const Atom gtkExtents = XInternAtom(display, "_GTK_FRAME_EXTENTS", False);

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A failed query yields no windows instead of throwing.
    if (!XQueryTree(display, rootWindow, &root, &parent, &children, &count))
        return {};
    XPointer<Window> owned(children);

    std::vector<QRect> windows;
    // XQueryTree lists the children bottom first.
    for (unsigned int i = count; i-- > 0;) {
        XWindowAttributes attributes{};
        // Skips unmapped windows, input-only windows and override-redirect ones, such as menus and
        // tooltips.
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable
            || attributes.c_class != InputOutput || attributes.override_redirect)
            continue;
        // x and y give the border's outer corner, so the border is added on both sides.
        QRect shown(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                    attributes.height + 2 * attributes.border_width);
        // Client-side decorations draw their shadow inside the window and say how wide it is.
        const Window client = clientOf(display, children[i], wmState);
        std::vector<long> extents;
        // Only when the client publishes four cardinals does the frame give way to the client's
        // own rectangle in root coordinates, less its margins. If either lookup fails, the frame
        // rectangle stands.
        if (property(display, client, gtkExtents, XA_CARDINAL, extents) && extents.size() == 4) {
            XWindowAttributes clientAttributes{};
            int x = 0, y = 0;
            Window child = 0;
            if (XGetWindowAttributes(display, client, &clientAttributes)
                && XTranslateCoordinates(display, client, rootWindow, 0, 0, &x, &y, &child)) {
                shown = QRect(x, y, clientAttributes.width, clientAttributes.height);
                shown = withoutShadow(shown, extents);
            }
        }
        if (!shown.isEmpty())
            windows.push_back(shown);
    }
    return windows;
}

}  // namespace X11RootWindow
}  // namespace sablewick
