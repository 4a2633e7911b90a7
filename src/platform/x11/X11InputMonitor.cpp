#include "platform/x11/X11InputMonitor.h"

#include "platform/system/MonotonicClock.h"
#include "platform/system/WorkerThread.h"
#include "platform/x11/X11Error.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11WindowTree.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>

namespace sablewick {

namespace {

constexpr unsigned kChordModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

struct PointerState {
    QPoint position;
    Window child = None;  // the top-level window under the pointer
    unsigned mask = 0;
};

PointerState queryPointer(Display* d)
{
    Window root = None, child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return {QPoint(rootX, rootY), child, mask};
}

bool hasOurPid(Display* d, Window w, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) != Success)
        return false;
    bool ours = false;
    if (data && type == XA_CARDINAL && format == 32 && count == 1)
        ours = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == ::getpid();
    if (data)
        XFree(data);
    return ours;
}

// Whether a window belongs to this process: the window, one of its ancestors up to the top level,
// or (under a window manager, whose frame is the top level) one of the frame's children carries
// our pid.
bool ownedByThisProcess(Display* d, Window w, Atom pidAtom)
{
    if (w == None || w == PointerRoot)
        return false;
    const std::vector<unsigned long> line = x11WindowAndAncestors(d, w);
    if (line.empty())
        return false;
    for (const Window window : line) {
        if (hasOurPid(d, window, pidAtom))
            return true;
    }
    Window rootReturn = None, parent = None, *children = nullptr;
    unsigned count = 0;
    bool ours = false;
    if (XQueryTree(d, line.back(), &rootReturn, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !ours; ++i)
            ours = hasOurPid(d, children[i], pidAtom);
        if (children)
            XFree(children);
    }
    return ours;
}

// Whether the pointer stands over a window of this process: the top-level window it is in, or a
// window inside another's, as the tray icon lies inside the tray that embeds it.
bool pointerOverOwnWindow(Display* d, const PointerState& p, Atom pidAtom)
{
    if (ownedByThisProcess(d, p.child, pidAtom))
        return true;
    // Bounded: a window tree is never this deep, and a window that goes meanwhile ends the walk.
    Window under = p.child;
    for (int depth = 0; depth < 32 && under != None; ++depth) {
        Window root = None, child = None;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        if (!XQueryPointer(d, under, &root, &child, &rootX, &rootY, &x, &y, &mask) || child == None)
            return false;
        if (hasOurPid(d, child, pidAtom))
            return true;
        under = child;
    }
    return false;
}

}  // namespace

X11KeyChord x11KeyChord(unsigned keysym, unsigned modifiers)
{
    const X11Connection connection = openX11Connection();
    return {keysym == 0 ? 0u : XKeysymToKeycode(connection.get(), keysym), modifiers & kChordModifiers};
}

namespace {

// A local X server stamps input with its monotonic clock in milliseconds (32 bits, wrapping),
// the clock the frames use: the press is dated when it happened, not when this thread got to it
// on a busy machine. A stamp far from now comes from some other clock and is not used.
double eventSeconds(Time serverTime)
{
    constexpr std::uint32_t kLargestDelayMilliseconds = 5000;
    const double now = monotonicSeconds();
    const auto nowMilliseconds = static_cast<std::uint32_t>(static_cast<std::uint64_t>(now * 1000.0));
    const std::uint32_t behind = nowMilliseconds - static_cast<std::uint32_t>(serverTime);
    if (behind > kLargestDelayMilliseconds)
        return now;
    return now - behind / 1000.0;
}

}  // namespace

struct X11InputMonitor::State {
    X11Connection connection;
    Callbacks callbacks;
    std::vector<X11KeyChord> ignored;
    int opcode = 0;
    int xkbEventBase = -1;  // where the server's keyboard extension numbers its events, if it has one
    int wake[2] = {-1, -1};
    WorkerThread thread;
    Atom pidAtom = None;
    // The modifiers held at each press, followed in the stream of raw presses and releases. The
    // server's present state is no measure: on a busy machine this thread reads a press after
    // the keys of its chord are up again, and a hot key would then count as typing. Every key
    // that is down is followed, not only the modifiers: the map may change while one is held.
    std::array<unsigned, 256> modifierOfKey{};  // the modifier masks a keycode sets
    std::bitset<256> heldKeys;

    // Which keys set which modifiers: read at the start and again whenever the map changes (a
    // keyboard layout applied, Caps Lock made a Control key), or a new modifier key's chords
    // would count as typing.
    void readModifierMap()
    {
        modifierOfKey.fill(0);
        if (XModifierKeymap* map = XGetModifierMapping(connection.get())) {
            for (int modifier = 0; modifier < 8; ++modifier)
                for (int i = 0; i < map->max_keypermod; ++i)
                    if (const KeyCode key = map->modifiermap[modifier * map->max_keypermod + i])
                        modifierOfKey[key] |= 1u << modifier;
            XFreeModifiermap(map);
        }
    }

    // The map, and the keys that are down as watching begins.
    void readModifiers()
    {
        readModifierMap();
        char down[32] = {};
        XQueryKeymap(connection.get(), down);
        for (unsigned key = 0; key < heldKeys.size(); ++key)
            heldKeys.set(key, ((down[key / 8] >> (key % 8)) & 1) != 0);
    }

    // Whether `event` says the keyboard's map changed. A client of the keyboard extension, as
    // Xlib makes every client that asks for a key's symbol, hears of it from the extension only.
    bool mapChanged(XEvent& event) const
    {
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            return true;
        }
        if (xkbEventBase < 0 || event.type != xkbEventBase)
            return false;
        const int kind = reinterpret_cast<const XkbAnyEvent*>(&event)->xkb_type;
        if (kind == XkbMapNotify)
            XkbRefreshKeyboardMapping(reinterpret_cast<XkbMapNotifyEvent*>(&event));
        return kind == XkbMapNotify || kind == XkbNewKeyboardNotify;
    }

    unsigned heldModifiers() const
    {
        unsigned mask = 0;
        for (unsigned key = 0; key < heldKeys.size(); ++key)
            if (heldKeys[key])
                mask |= modifierOfKey[key];
        return mask;
    }

    ~State()
    {
        for (int fd : wake)
            if (fd >= 0)
                ::close(fd);
    }

    void handle(XGenericEventCookie* cookie)
    {
        Display* d = connection.get();
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        if (cookie->evtype == XI_RawButtonPress) {
            if (raw->detail != 1)
                return;
            const PointerState p = queryPointer(d);
            if (pointerOverOwnWindow(d, p, pidAtom))
                return;
            throwIfX11ConnectionLost(d);  // the answers above are empty then, not a place
            if (callbacks.leftClick)
                callbacks.leftClick(eventSeconds(raw->time), p.position);
        } else if (cookie->evtype == XI_RawKeyRelease) {
            const auto keycode = static_cast<unsigned>(raw->detail);
            if (keycode < heldKeys.size())
                heldKeys.reset(keycode);
        } else if (cookie->evtype == XI_RawKeyPress) {
            const auto keycode = static_cast<unsigned>(raw->detail);
            if (keycode < heldKeys.size())
                heldKeys.set(keycode);
            const KeySym sym = XkbKeycodeToKeysym(d, static_cast<KeyCode>(keycode), 0, 0);
            // A key the map makes a modifier is one, whatever its symbol says.
            if (sym == NoSymbol || IsModifierKey(sym) || (keycode < modifierOfKey.size() && modifierOfKey[keycode] != 0))
                return;
            const PointerState p = queryPointer(d);
            const X11KeyChord chord{keycode, heldModifiers() & kChordModifiers};
            if (std::find(ignored.begin(), ignored.end(), chord) != ignored.end())
                return;
            Window focus = None;
            int revert = 0;
            XGetInputFocus(d, &focus, &revert);
            if (ownedByThisProcess(d, focus, pidAtom))
                return;
            throwIfX11ConnectionLost(d);
            if (callbacks.keyDown)
                callbacks.keyDown(eventSeconds(raw->time), p.position);
        }
    }

    // Reads events until asked to quit. Throws X11Error when the X server goes.
    void watch()
    {
        Display* d = connection.get();
        pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake[0], POLLIN, 0}};
        while (!thread.stopRequested()) {
            // A lost connection has nothing pending and stays readable: without this the loop would spin.
            throwIfX11ConnectionLost(d);
            while (XPending(d) > 0 && !thread.stopRequested()) {
                XEvent event;
                XNextEvent(d, &event);
                if (mapChanged(event)) {
                    readModifierMap();
                    continue;
                }
                XGenericEventCookie* cookie = &event.xcookie;
                if (cookie->type == GenericEvent && cookie->extension == opcode && XGetEventData(d, cookie)) {
                    handle(cookie);
                    XFreeEventData(d, cookie);
                }
                takeX11Error();  // a window that vanished while we looked at it is no failure
            }
            if (thread.stopRequested())
                break;
            fds[0].revents = fds[1].revents = 0;
            const bool lost = (::poll(fds, 2, -1) < 0 && errno != EINTR) || (fds[0].revents & (POLLERR | POLLHUP));
            if (lost && !thread.stopRequested()) {
                markX11ConnectionLost(d);
                throwIfX11ConnectionLost(d);
            }
        }
    }
};

X11InputMonitor::X11InputMonitor(Callbacks callbacks, std::vector<X11KeyChord> ignoredChords)
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.connection = openX11Connection();
    s.callbacks = std::move(callbacks);
    s.ignored = std::move(ignoredChords);
    Display* d = s.connection.get();
    int event = 0, error = 0;
    int major = 2, minor = 0;
    if (!XQueryExtension(d, "XInputExtension", &s.opcode, &event, &error) || XIQueryVersion(d, &major, &minor) != Success)
        throw X11Error("The X server has no XInput 2, so clicks and typing cannot be seen.");
    s.pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, sizeof(bits), bits};
    XISelectEvents(d, DefaultRootWindow(d), &mask, 1);
    int xkbOpcode = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (XkbQueryExtension(d, &xkbOpcode, &s.xkbEventBase, &xkbError, &xkbMajor, &xkbMinor)) {
        const unsigned changes = XkbMapNotifyMask | XkbNewKeyboardNotifyMask;
        XkbSelectEvents(d, XkbUseCoreKbd, changes, changes);
    } else {
        s.xkbEventBase = -1;
    }
    // After the selection: a key that goes up from here on is seen going up.
    s.readModifiers();
    XSync(d, False);
    if (takeX11Error())
        throw X11Error("The X server refused to report clicks and typing.");
    if (::pipe2(s.wake, O_CLOEXEC) != 0)
        throw X11Error("The input monitor cannot be started.");
    s.thread.start("x11 input", [&s] { s.watch(); }, s.callbacks.failed, "Clicks and typing could not be read.");
}

X11InputMonitor::~X11InputMonitor()
{
    State& s = *m_state;
    s.thread.requestStop();
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(s.wake[1], &byte, 1);
    s.thread.join();
}

struct X11Pointer::State {
    X11Connection connection;
};

bool X11InputMonitor::serverLost() const { return x11ConnectionLost(m_state->connection); }

X11Pointer::X11Pointer()
    : m_state(std::make_unique<State>())
{
    m_state->connection = openX11Connection();
}

X11Pointer::~X11Pointer() = default;

QPoint X11Pointer::position()
{
    Display* d = m_state->connection.get();
    throwIfX11ConnectionLost(d);
    const QPoint position = queryPointer(d).position;
    // A request that met the loss answers with nothing: no place to report.
    throwIfX11ConnectionLost(d);
    return position;
}

}  // namespace sablewick
