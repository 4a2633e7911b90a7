#include "platform/x11/X11Connection.h"

#include "platform/x11/X11Error.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <mutex>
#include <unordered_set>

namespace sablewick {

namespace {

thread_local bool t_x11Error = false;

// The displays whose server went away. Never emptied: a lost display is never freed, so its
// address cannot come back for another connection. Never destroyed either: the set is what keeps
// those displays reachable (a leak checker at exit would otherwise report them as lost memory),
// and a thread may still ask about its connection while the process ends.
std::mutex g_lostMutex;
std::unordered_set<const Display*>& lostDisplays()
{
    static auto* lost = new std::unordered_set<const Display*>;
    return *lost;
}

int noteError(Display*, XErrorEvent*)
{
    t_x11Error = true;
    return 0;
}

// A server that went away would otherwise end the whole process, movie half written and all:
// the loss is noted like an error of the request that met it, and the connection stays dead
// (every later request fails at once) so that its owner can finish what it holds.
int noteConnectionLost(Display* display)
{
    t_x11Error = true;
    markX11ConnectionLost(display);
    return 0;
}

void closeUnlessLost(Display* display)
{
    if (!x11ConnectionLost(display))
        XCloseDisplay(display);
}

void keepGoing(Display*, void*) {}

}  // namespace

bool takeX11Error()
{
    const bool noted = t_x11Error;
    t_x11Error = false;
    return noted;
}

void markX11ConnectionLost(Display* display)
{
    const std::lock_guard lock(g_lostMutex);
    lostDisplays().insert(display);
}

bool x11ConnectionLost(Display* display)
{
    const std::lock_guard lock(g_lostMutex);
    return lostDisplays().contains(display);
}

void throwIfX11ConnectionLost(Display* display)
{
    if (x11ConnectionLost(display))
        throw X11Error("The X server went away.");
}

X11Connection openX11Connection()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(noteError);
        XSetIOErrorHandler(noteConnectionLost);
    });
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        throw X11Error(name && *name ? std::string("The X display ") + name + " cannot be opened."
                                     : std::string("No X display is set."));
    }
    XSetIOErrorExitHandler(display, keepGoing, nullptr);
    return X11Connection(display, closeUnlessLost);
}

}  // namespace sablewick
