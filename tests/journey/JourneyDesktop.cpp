/*
 * Runs a private X desktop for the journeys and answers questions about it. The constructor starts
 * Xvfb, a session D-Bus, openbox and trayer as child processes in that order, and it starts each
 * one only while no earlier step has failed; the first failure is kept in m_error. Each query
 * opens its own short Xlib Connection, walks the window tree by _NET_WM_PID, and reads EWMH
 * properties for titles, states, stacking, the active window and the tray. Helper programs such as
 * xdotool and xprop run in the same environment as the program under test. Screenshots come from
 * XGetImage and are compared by differ and countColour.
 */
#include "journey/JourneyDesktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <cstdlib>

namespace sablewick::journey {

// The condition is checked first, so a condition that already holds returns true even with 0 ms.
// Each later round pumps Qt events for up to 20 ms and then sleeps 50 ms. Falls back to false only
// once the deadline has passed after a failed check.
bool waitFor(const std::function<bool()>& condition, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(50);
    }
    return true;
}

namespace {

// Windows come and go while they are looked at: a query about one that is gone answers nothing,
// instead of Xlib's default of ending the process.
int ignoreError(Display*, XErrorEvent*)
{
    // The failing request still reports its own failure to its caller, which the helpers below
    // check for, such as a zero return from XGetWindowAttributes.
    return 0;
}

// One connection to the desktop's server for the length of a query.
class Connection {
public:
    // XOpenDisplay returns null when the server cannot be reached, so callers test the connection
    // through `operator Display*` before they use it. The error handler applies to the whole
    // process and is installed again for each connection.
    explicit Connection(const QString& display) : m_display(XOpenDisplay(display.toLocal8Bit().constData()))
    {
        XSetErrorHandler(ignoreError);
    }
    ~Connection()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    // Copying is deleted so that only one owner ever closes the display.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* operator->() const { return m_display; }
    operator Display*() const { return m_display; }

private:
    Display* m_display;
};

// The first 32-bit value of a window property, or 0.
unsigned long cardinal(Display* display, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    // Reads at most one 32-bit item. The result is 0 when the property is missing, has another
    // format or holds a different count, so a window without _NET_WM_PID never matches a real pid.
    // Xlib hands format-32 data back as an array of long, hence the unsigned long read.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, AnyPropertyType, &type,
                           &format, &count, &after, &data)
            == Success
        && data) {
        if (format == 32 && count == 1)
            value = *reinterpret_cast<unsigned long*>(data);
        XFree(data);
    }
    return value;
}

bool hasProperty(Display* display, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The property counts as present when its type is not None, whatever its contents. Reading one
    // item is enough to learn that.
    const bool found = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False,
                                          AnyPropertyType, &type, &format, &count, &after, &data)
            == Success
        && type != None;
    if (data)
        XFree(data);
    return found;
}

std::vector<Window> children(Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    // XQueryTree lists the children from bottom to top in stacking order. When the query fails,
    // for example because the window is gone, the result is an empty vector.
    if (XQueryTree(display, window, &root, &parent, &list, &count)) {
        result.assign(list, list + count);
        if (list)
            XFree(list);
    }
    return result;
}

// The first viewable window of `pid` below `window` that has a size, in the tree's order.
Window viewableWindowOf(Display* display, Window window, unsigned long pid)
{
    for (Window child : children(display, window)) {
        XWindowAttributes attributes{};
        // Checks the child itself before descending into it. The search is therefore depth-first,
        // with a window ahead of its descendants.
        if (cardinal(display, child, "_NET_WM_PID") == pid && XGetWindowAttributes(display, child, &attributes)
            && attributes.map_state == IsViewable && attributes.width > 0 && attributes.height > 0)
            return child;
        if (const Window found = viewableWindowOf(display, child, pid))
            return found;
    }
    return None;
}

// The 32-bit values of a window property.
std::vector<unsigned long> cardinals(Display* display, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    // Reads up to 4096 items. Values beyond that are not read, and `after` is not looked at.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, AnyPropertyType, &type,
                           &format, &count, &after, &data)
            == Success
        && data) {
        if (format == 32)
            values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
        XFree(data);
    }
    return values;
}

// Windows of `pid` (of any process when 0) anywhere below `window`.
void windowsOf(Display* display, Window window, unsigned long pid, std::vector<Window>& found)
{
    for (Window child : children(display, window)) {
        // A pid of 0 collects every window in the tree. Parents come before their descendants, in
        // the same order as in viewableWindowOf.
        if (pid == 0 || cardinal(display, child, "_NET_WM_PID") == pid)
            found.push_back(child);
        windowsOf(display, child, pid, found);
    }
}

// Whether the window manager frames a window mapped now. Openbox announces itself before it has
// finished starting, and a window mapped meanwhile may stay unmapped for good: trayer's panel did,
// leaving the work area without it. The window is mapped again until it is framed.
bool managesWindows(const QString& name)
{
    Connection display(name);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(static_cast<Display*>(display));
    // A 1×1 probe window at the origin. It is mapped again on every poll, and XSync makes sure the
    // map request has reached the server before WM_STATE is read. The probe is destroyed whether
    // or not it was ever framed.
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const bool managed = waitFor([&] {
        XMapWindow(display, probe);
        XSync(display, False);
        return hasProperty(display, probe, "WM_STATE");
    });
    XDestroyWindow(display, probe);
    XSync(display, False);
    return managed;
}

}  // namespace

JourneyDesktop::JourneyDesktop(QSize screen)
    : m_screen(screen)
{
    // Each step runs only while m_error is still empty, so a missing X server also skips the bus,
    // the window manager and the tray.
    startServer();
    if (m_error.isEmpty())
        startBus();
    if (m_error.isEmpty())
        startWindowManager();
    if (m_error.isEmpty())
        startTray();
}

JourneyDesktop::~JourneyDesktop()
{
    // Stops the processes in reverse order of starting: the tray, then openbox, then the bus, and
    // the server last, so every client goes away before its server does.
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it)
        stop(**it);
}

// A process that is no longer running returns at once. Otherwise the process is asked to end, and
// it is killed if it has not finished within 5 s.
void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void JourneyDesktop::killServer()
{
    // The server is the first part started.
    if (m_processes.empty())
        return;
    // Killed outright rather than asked to end, so its clients lose the display without any
    // warning.
    QProcess& server = *m_processes.front();
    server.kill();
    server.waitForFinished(10000);
}

void JourneyDesktop::fail(const QString& why)
{
    // Only the first reason is kept. Later failures, which are often consequences of the first, do
    // not overwrite it.
    if (m_error.isEmpty())
        m_error = why;
}

void JourneyDesktop::startServer()
{
    auto server = std::make_unique<QProcess>();
    server->setProcessChannelMode(QProcess::SeparateChannels);
    // Xvfb picks a free display itself and names it on the descriptor it is given (its output).
    const QString screen = QStringLiteral("%1x%2x24").arg(m_screen.width()).arg(m_screen.height());
    server->start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", screen, "-noreset", "-nolisten", "tcp"});
    if (!server->waitForStarted(10000))
        return fail(QStringLiteral("Xvfb did not start (is the xvfb package installed?)"));
    QProcess& xvfb = *server;
    // Stored before any further checks, so the destructor also stops an Xvfb that fails below.
    m_processes.push_back(std::move(server));
    QByteArray number;
    waitFor([&] {
        number += xvfb.readAllStandardOutput();
        return number.contains('\n') || xvfb.state() == QProcess::NotRunning;
    });
    // The wait ends on a complete line or when Xvfb exits. With no newline read by then, Xvfb
    // named no display.
    if (!number.contains('\n'))
        return fail(QStringLiteral("Xvfb named no display: ") + QString::fromLocal8Bit(xvfb.readAllStandardError()));
    // For example, the output "99\n" gives the display ":99".
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    // A temporary connection that is opened and closed at once, only to prove that the server
    // answers.
    if (!Connection(m_display))
        fail(QStringLiteral("the private X server %1 does not answer").arg(m_display));
}

void JourneyDesktop::startBus()
{
    auto bus = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Services that the bus starts (the accessibility bus) belong to this desktop.
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    bus->setProcessEnvironment(environment);
    // --print-address=1 writes the bus address on standard output. --nofork keeps the daemon as
    // the child process itself, so that stop() reaches it.
    bus->start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    QProcess& daemon = *bus;
    m_processes.push_back(std::move(bus));
    if (!daemon.waitForStarted(10000) || !daemon.waitForReadyRead(10000))
        return fail(QStringLiteral("dbus-daemon did not start"));
    // The first line of the output is the address.
    m_busAddress = QString::fromUtf8(daemon.readLine()).trimmed();
    if (m_busAddress.isEmpty())
        fail(QStringLiteral("dbus-daemon printed no address"));
}

QProcessEnvironment JourneyDesktop::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    // The platform and Wayland variables are removed so that Qt programs fall back to xcb on this
    // display. XAUTHORITY is removed so that the host's cookie file does not get involved with the
    // private server.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("XAUTHORITY"));
    return environment;
}

void JourneyDesktop::startPart(const QString& program, const QStringList& arguments, const char* readiness,
                               const std::function<bool(Display*)>& ready)
{
    auto part = std::make_unique<QProcess>();
    part->setProcessEnvironment(environment());
    part->start(program, arguments);
    QProcess& process = *part;
    // Stored before the start is checked, so m_processes.back() is this part even when it failed.
    // startWindowManager and startTray rely on that.
    m_processes.push_back(std::move(part));
    if (!process.waitForStarted(10000))
        return fail(QStringLiteral("%1 did not start (is its package installed?)").arg(program));
    const bool done = waitFor([&] {
        // A fresh connection is opened on each poll, and the readiness test runs only while the
        // server answers.
        Connection display(m_display);
        return display && ready(display);
    });
    if (!done)
        fail(QStringLiteral("%1 did not %2: %3").arg(program, readiness, QString::fromLocal8Bit(process.readAllStandardError())));
}

void JourneyDesktop::startWindowManager()
{
    // A window manager announces itself on the root window once it manages the screen.
    startPart(QStringLiteral("openbox"), {"--sm-disable"}, "take the screen", [](Display* display) {
        // A window manager that manages the screen sets this property on the root window. A value
        // of 0 means it has not done so yet.
        return cardinal(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK") != 0;
    });
    m_windowManager = m_processes.back().get();
    // The probe is run only when openbox passed its readiness check.
    if (m_error.isEmpty() && !managesWindows(m_display))
        fail(QStringLiteral("openbox did not manage a window"));
}

void JourneyDesktop::killWindowManager()
{
    if (!m_windowManager)
        return;
    // Killed outright. The pointer stays set to the finished process, and a later
    // pauseWindowManager then does nothing.
    m_windowManager->kill();
    m_windowManager->waitForFinished(10000);
}

void JourneyDesktop::pauseWindowManager(bool paused)
{
    // SIGSTOP freezes openbox, so anything that needs the window manager waits until SIGCONT
    // resumes it. Nothing happens when openbox is not running.
    if (m_windowManager && m_windowManager->state() == QProcess::Running)
        ::kill(static_cast<pid_t>(m_windowManager->processId()), paused ? SIGSTOP : SIGCONT);
}

void JourneyDesktop::startTray()
{
    // Serves as both trayer's panel height and the threshold for the work area. _NET_WORKAREA
    // holds x, y, width and height for each desktop, and a y of at least 32 for the first desktop
    // means openbox has moved the work area below the panel.
    constexpr int height = 32;
    // The tray protocol: the host owns the screen's system tray selection. Trayer takes it before
    // the window manager has counted its panel out of the work area, and a program started in
    // between places its windows on a screen without the panel: the desktop is up once both are.
    startPart(QStringLiteral("trayer"),
              {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", QString::number(height),
               "--SetDockType", "true", "--SetPartialStrut", "true", "--transparent", "false", "--tint", "0x303030"},
              "take the system tray and the top of the work area", [](Display* display) {
                  const std::vector<unsigned long> area =
                      cardinals(display, DefaultRootWindow(display), "_NET_WORKAREA");
                  // _NET_SYSTEM_TRAY_S0 is the tray selection of screen 0. The desktop counts as
                  // up only once someone owns it and the work area has moved down.
                  return XGetSelectionOwner(display, XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False)) != None
                      && area.size() >= 4 && area[1] >= static_cast<unsigned long>(height);
              });
    m_tray = m_processes.back().get();
}

qint64 JourneyDesktop::trayPid() const
{
    // Gives 0 when no tray was started. docked() passes that on to windowsOf, where 0 stands for
    // windows of any process.
    return m_tray ? m_tray->processId() : 0;
}

QString JourneyDesktop::run(const QString& program, const QStringList& arguments) const
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program, arguments);
    // A program that hangs is killed after 20 s and recorded as a test failure, but the test goes
    // on and gets whatever output there was. The exit code is not checked.
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << " hung";
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString JourneyDesktop::xdotool(const QStringList& arguments) const
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "xdotool " << arguments.join(' ').toStdString() << " hung";
    } else if (p.exitCode() != 0 && arguments.value(0) != QLatin1String("search")) {
        ADD_FAILURE() << "xdotool " << arguments.join(' ').toStdString() << ": "
                      << p.readAllStandardError().toStdString();
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList JourneyDesktop::windows(qint64 pid, const QString& titlePattern) const
{
    QStringList found;
    const QRegularExpression title(QRegularExpression::anchoredPattern(titlePattern));
    Connection display(m_display);
    if (!display)
        return found;
    std::vector<Window> all;
    windowsOf(display, DefaultRootWindow(static_cast<Display*>(display)), static_cast<unsigned long>(pid), all);
    // A pid of 0 means windows of any process. A window is kept only if it is viewable, carries
    // WM_STATE and has a title the anchored pattern matches in full.
    for (Window window : all) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
            continue;
        // The windows a user sees are those the window manager manages (it marks them with
        // WM_STATE); the tray icon, docked in the tray host, is not one of them.
        if (!hasProperty(display, window, "WM_STATE"))
            continue;
        // Ids travel as decimal strings, which windowTitle turns back into numbers with toULong.
        // Each title lookup opens a connection of its own.
        if (title.match(windowTitle(QString::number(window))).hasMatch())
            found.append(QString::number(window));
    }
    return found;
}

QStringList JourneyDesktop::popups(qint64 pid) const
{
    QStringList found;
    Connection display(m_display);
    if (!display)
        return found;
    // Menus lie straight on the root window, past the window manager.
    for (Window window : children(display, DefaultRootWindow(static_cast<Display*>(display)))) {
        XWindowAttributes attributes{};
        if ((pid == 0 || cardinal(display, window, "_NET_WM_PID") == static_cast<unsigned long>(pid))
            && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable
            && attributes.override_redirect)
            found.append(QString::number(window));
    }
    return found;
}

void JourneyDesktop::movePointer(QPoint to) const
{
    {
        Connection display(m_display);
        Window root = 0, child = 0;
        int x = -1, y = -1, windowX = 0, windowY = 0;
        unsigned mask = 0;
        // When the pointer is already at the target, no xdotool process is started. The inner
        // block closes the connection before xdotool runs.
        if (display
            && XQueryPointer(display, DefaultRootWindow(static_cast<Display*>(display)), &root, &child, &x, &y,
                             &windowX, &windowY, &mask)
            && QPoint(x, y) == to)
            return;
    }
    // --sync makes xdotool wait until the pointer has arrived, so the next step sees the new
    // position.
    xdotool({"mousemove", "--sync", QString::number(to.x()), QString::number(to.y())});
}

bool JourneyDesktop::inputHeldElsewhere() const
{
    Connection display(m_display);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(static_cast<Display*>(display));
    // A grab fails while another client holds that device, such as an open menu. Both grabs are
    // released at once, and the result is true only when both grabs failed.
    const bool keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    const bool pointer =
        XGrabPointer(display, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    XUngrabKeyboard(display, CurrentTime);
    XUngrabPointer(display, CurrentTime);
    XSync(display, False);
    return !keyboard && !pointer;
}

QString JourneyDesktop::activeWindow() const
{
    Connection display(m_display);
    if (!display)
        return {};
    const unsigned long window =
        cardinal(display, DefaultRootWindow(static_cast<Display*>(display)), "_NET_ACTIVE_WINDOW");
    // A property value of 0 means no window is active, which gives an empty string.
    return window ? QString::number(window) : QString();
}

QString JourneyDesktop::windowTitle(const QString& id) const
{
    Connection display(m_display);
    if (!display)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString title;
    // Reads _NET_WM_NAME as UTF8_STRING, up to 1024 32-bit units, which is 4096 bytes. For this
    // 8-bit data, `count` is the number of bytes.
    if (XGetWindowProperty(display, id.toULong(), XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after, &data)
            == Success
        && data) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
        XFree(data);
    }
    // Older toolkits name their windows only the ICCCM way.
    char* name = nullptr;
    if (title.isEmpty() && XFetchName(display, id.toULong(), &name) && name) {
        title = QString::fromLocal8Bit(name);
        XFree(name);
    }
    return title;
}

QRect JourneyDesktop::windowGeometry(const QString& id) const
{
    Connection display(m_display);
    if (!display)
        return {};
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, id.toULong(), &attributes))
        return {};
    int x = 0, y = 0;
    Window child = 0;
    // Translates the window's own origin to root coordinates. The result is the client area on the
    // screen, without the window manager's frame or the border. A window that is gone gives an
    // empty QRect.
    XTranslateCoordinates(display, id.toULong(), DefaultRootWindow(static_cast<Display*>(display)), 0, 0, &x, &y,
                          &child);
    return {x, y, attributes.width, attributes.height};
}

bool JourneyDesktop::isDockedInTray(qint64 pid) const
{
    return trayIcon(pid).has_value();
}

std::optional<JourneyDesktop::Docked> JourneyDesktop::docked(qint64 pid) const
{
    Connection display(m_display);
    if (!display)
        return std::nullopt;
    std::vector<Window> panels;
    // Looks through trayer's windows in tree order. For each one, it looks for the first viewable
    // window of `pid` below it that has a size, and that is taken as the icon.
    windowsOf(display, DefaultRootWindow(static_cast<Display*>(display)), static_cast<unsigned long>(trayPid()), panels);
    // In the tree's order: the first of trayer's windows that holds the icon is its outermost.
    for (Window panel : panels)
        if (const Window icon = viewableWindowOf(display, panel, static_cast<unsigned long>(pid)))
            return Docked{windowGeometry(QString::number(panel)), windowGeometry(QString::number(icon)), icon};
    return std::nullopt;
}

std::optional<QRect> JourneyDesktop::trayPanel(qint64 pid) const
{
    const std::optional<Docked> found = docked(pid);
    return found ? std::optional<QRect>(found->panel) : std::nullopt;
}

std::optional<QRect> JourneyDesktop::trayIcon(qint64 pid) const
{
    const std::optional<Docked> found = docked(pid);
    return found ? std::optional<QRect>(found->icon) : std::nullopt;
}

bool JourneyDesktop::pointerOnTrayIcon(qint64 pid) const
{
    const std::optional<Docked> found = docked(pid);
    Connection display(m_display);
    if (!found || !display)
        return false;
    // The deepest window under the pointer, which a click reaches first.
    Window under = DefaultRootWindow(static_cast<Display*>(display));
    // Follows the child under the pointer one level at a time, from the root down to a window with
    // no child under the pointer.
    for (;;) {
        Window root = 0, child = 0;
        int x = 0, y = 0, windowX = 0, windowY = 0;
        unsigned mask = 0;
        if (!XQueryPointer(display, under, &root, &child, &x, &y, &windowX, &windowY, &mask) || child == None)
            break;
        under = child;
    }
    return under == found->iconWindow;
}

QStringList JourneyDesktop::stackingOrder() const
{
    Connection display(m_display);
    QStringList order;
    if (!display)
        return order;
    // EWMH lists these from bottom to top, so the last id is the topmost managed window.
    for (const unsigned long window :
         cardinals(display, DefaultRootWindow(static_cast<Display*>(display)), "_NET_CLIENT_LIST_STACKING"))
        order.append(QString::number(window));
    return order;
}

QStringList JourneyDesktop::windowStates(const QString& id) const
{
    Connection display(m_display);
    QStringList states;
    if (!display)
        return states;
    // Each atom is turned into its name, for example "_NET_WM_STATE_HIDDEN". Atoms the server
    // cannot name are left out.
    for (const unsigned long atom : cardinals(display, id.toULong(), "_NET_WM_STATE")) {
        if (char* name = XGetAtomName(display, atom)) {
            states.append(QString::fromLatin1(name));
            XFree(name);
        }
    }
    return states;
}

QImage JourneyDesktop::grab(const QRect& area) const
{
    Connection display(m_display);
    if (!display)
        return {};
    const Window root = DefaultRootWindow(static_cast<Display*>(display));
    const QRect screen(0, 0, DisplayWidth(static_cast<Display*>(display), 0),
                       DisplayHeight(static_cast<Display*>(display), 0));
    // A null area means the whole screen. Any other area is clipped to the screen, and if nothing
    // of it lies on the screen, the result is a null image.
    const QRect rect = area.isNull() ? screen : area.intersected(screen);
    if (rect.isEmpty())
        return {};
    XImage* image = XGetImage(display, root, rect.x(), rect.y(), static_cast<unsigned>(rect.width()),
                              static_cast<unsigned>(rect.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage result(rect.size(), QImage::Format_RGB32);
    for (int y = 0; y < rect.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < rect.width(); ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // The shifts bring each masked channel into the range 0–255 when red lies in bits
            // 16–23 and green in bits 8–15.
            line[x] = qRgb(static_cast<int>((pixel & image->red_mask) >> 16),
                           static_cast<int>((pixel & image->green_mask) >> 8), static_cast<int>(pixel & image->blue_mask));
        }
    }
    XDestroyImage(image);
    return result;
}

bool differ(const QImage& a, const QImage& b, int pixels, int tolerance)
{
    // Images of different sizes always differ. Alpha is never compared.
    if (a.size() != b.size())
        return true;
    int different = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // A pixel counts when any of its channels is off by more than `tolerance`, and the
            // answer is true once more than `pixels` such pixels are found. For example, with
            // pixels 0 and tolerance 8, a single red value that is off by 9 is enough.
            if (std::abs(qRed(la[x]) - qRed(lb[x])) > tolerance || std::abs(qGreen(la[x]) - qGreen(lb[x])) > tolerance
                || std::abs(qBlue(la[x]) - qBlue(lb[x])) > tolerance)
                if (++different > pixels)
                    return true;
        }
    }
    return false;
}

int countColour(const QImage& image, QRgb colour, int tolerance)
{
    // The image is converted first, so images in any format can be compared. A channel counts as
    // matching when it lies within `tolerance` inclusive; for example, with 48 and a tolerance of
    // 2, the values 46 to 50 match.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (std::abs(qRed(line[x]) - qRed(colour)) <= tolerance
                && std::abs(qGreen(line[x]) - qGreen(colour)) <= tolerance
                && std::abs(qBlue(line[x]) - qBlue(colour)) <= tolerance)
                ++count;
    }
    return count;
}

}  // namespace sablewick::journey
