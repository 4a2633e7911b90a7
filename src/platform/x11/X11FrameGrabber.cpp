#include "platform/x11/X11FrameGrabber.h"

#include "platform/system/PlatformLog.h"
#include "platform/x11/X11Error.h"
#include "platform/x11/X11WindowEraser.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace sablewick {

// One shared image. Detached before the connection closes, unless the server went away: then
// there is no one to detach from, and the connection must not be touched again.
struct X11FrameGrabber::Slot {
    Display* display = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool attached = false;

    Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot()
    {
        if (attached && !x11ConnectionLost(display)) {
            XShmDetach(display, &shm);
            XSync(display, False);
        }
        if (image)
            XDestroyImage(image);
        if (shm.shmaddr && shm.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(shm.shmaddr);
    }

    void make(Display* d, QSize size)
    {
        display = d;
        const int screen = DefaultScreen(d);
        image = XShmCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)), ZPixmap,
                                nullptr, &shm, static_cast<unsigned>(size.width()), static_cast<unsigned>(size.height()));
        if (!image || image->bits_per_pixel != 32)
            throw X11Error("The X screen does not use 32-bit pixels.");
        shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
        if (shm.shmid < 0)
            throw X11Error("No shared memory is left for the screen image.");
        shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
        // Marked for removal at once: the segment goes when the last of us and the server
        // detach, even if this process is killed.
        shmctl(shm.shmid, IPC_RMID, nullptr);
        if (shm.shmaddr == reinterpret_cast<char*>(-1))
            throw X11Error("The shared memory for the screen image cannot be mapped.");
        shm.readOnly = False;
        takeX11Error();
        attached = XShmAttach(d, &shm);
        XSync(d, False);
        if (takeX11Error())
            attached = false;
        if (!attached)
            throw X11Error("The X server cannot attach the shared screen image.");
    }
};

struct X11FrameGrabber::State {
    X11Connection connection;
    QRect area;
    std::vector<std::unique_ptr<Slot>> shared;  // go before the connection
    std::shared_ptr<const LeftOutWindows> leftOut;
    std::unique_ptr<X11WindowEraser> eraser;  // goes before the connection
    std::function<void()> beforePicture;
};

X11FrameGrabber::X11FrameGrabber(QRect area, int images, std::shared_ptr<const LeftOutWindows> leftOut)
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.connection = openX11Connection();
    s.area = area;
    Display* d = s.connection.get();
    const int screen = DefaultScreen(d);
    if (!QRect(0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)).contains(area) || area.isEmpty())
        throw X11Error("The display lies outside the X screen.");
    if (!XShmQueryExtension(d))
        throw X11Error("The X server cannot share images with this program (MIT-SHM).");
    for (int i = 0; i < std::max(images, 1); ++i) {
        s.shared.push_back(std::make_unique<Slot>());
        s.shared.back()->make(d, area.size());
    }
    if (leftOut && X11WindowEraser::available(d)) {
        // A refusal leaves the windows in the pictures; the recording itself goes on.
        try {
            s.eraser = std::make_unique<X11WindowEraser>(d);
            s.leftOut = std::move(leftOut);
        } catch (const X11Error& e) {
            qCWarning(lcPlatform) << "Windows cannot be left out of the recording:" << e.what();
        }
    }
}

X11FrameGrabber::~X11FrameGrabber() = default;

int X11FrameGrabber::imageCount() const { return static_cast<int>(m_state->shared.size()); }

bool X11FrameGrabber::leavesOut() const { return m_state->eraser != nullptr; }

void X11FrameGrabber::setBeforePicture(std::function<void()> seam) { m_state->beforePicture = std::move(seam); }

X11FrameGrabber::Image X11FrameGrabber::grab(int index)
{
    State& s = *m_state;
    Display* d = s.connection.get();
    XImage* image = s.shared.at(static_cast<std::size_t>(index))->image;
    const auto listed = [&] { return s.eraser ? s.leftOut->get() : std::vector<std::uint32_t>(); };
    std::vector<std::uint32_t> windows = listed();
    // A window left out that goes, maps or moves while the picture is taken (a menu that closes as
    // its item stops the recording) may be in the picture where the stacking read for it is not;
    // one that joins the list meanwhile (a menu that opens) is in it without being left out. The
    // picture is taken again, a few times at most.
    bool unsettled = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (s.eraser)
            s.eraser->prepare(windows);
        if (s.beforePicture)
            s.beforePicture();
        throwIfX11ConnectionLost(d);
        takeX11Error();
        const Bool ok = XShmGetImage(d, DefaultRootWindow(d), image, s.area.x(), s.area.y(), AllPlanes);
        throwIfX11ConnectionLost(d);
        if (!ok || takeX11Error())
            throw X11Error("The X server refused to copy the display.");
        // Our windows are listed before they are asked to map, so the list read after the picture
        // names every one of them that the picture can show.
        std::vector<std::uint32_t> after = listed();
        unsettled = after != windows || (s.eraser && !windows.empty() && s.eraser->leftOutWindowsMoved());
        windows = std::move(after);
        if (!unsettled)
            break;
    }
    if (s.eraser) {
        // A list that changed at the last attempt is read in its stacking of now.
        s.eraser->erase(image, s.area, windows);
        // Still moving at the last attempt (a window manager placing a panel on a busy machine):
        // the picture shows such a window where the stacking read before it put it, or where it
        // stands now, so both places are painted over.
        if (unsettled) {
            s.eraser->prepare(windows);
            s.eraser->erase(image, s.area, windows);
        }
    }
    return {reinterpret_cast<const std::uint8_t*>(image->data), image->bytes_per_line, s.area.width(), s.area.height()};
}

}  // namespace sablewick
