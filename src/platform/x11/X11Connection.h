#pragma once

#include <memory>

typedef struct _XDisplay Display;

namespace sablewick {

// An Xlib connection of our own (never Qt's), closed when the last owner lets go. Xlib is made
// thread-safe once, before the first connection, because the capture and the input monitor
// each use their own connection on their own thread.
//
// A connection whose server went away is abandoned, never closed: Xlib keeps the display locked
// for the thread that met the loss, so a request or a close from any other thread would wait for
// ever. Its memory and socket stay with the process; a lost server is rare, a hang is not a price.
using X11Connection = std::shared_ptr<Display>;

// Opens the display named by DISPLAY. Throws X11Error when no X server answers.
X11Connection openX11Connection();

// Protocol errors on our connections never end the process (Xlib's default): each is noted for
// the thread whose request failed; so is the loss of the server, after which every request on the
// connection fails. Says whether one was noted since the last call, and clears it.
// Call XSync first so that the replies have arrived.
bool takeX11Error();

// Whether the server of `display` went away, as a request on it found (on any thread). Every owner
// asks before it sends anything, and sends nothing more once it is so: see X11Connection.
bool x11ConnectionLost(Display* display);
inline bool x11ConnectionLost(const X11Connection& connection) { return x11ConnectionLost(connection.get()); }
// Notes that the server of `display` went away where an owner found it without Xlib (its socket
// hung up), so that the connection is let go as one that a request found lost.
void markX11ConnectionLost(Display* display);
// Throws X11Error saying that the X server went away when x11ConnectionLost(display).
void throwIfX11ConnectionLost(Display* display);

}  // namespace sablewick
