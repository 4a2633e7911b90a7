// The input monitor on the shared X server, driven by xdotool as a user's keyboard and mouse.
#include "platform/x11/X11InputMonitor.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <X11/Xlib.h>  // after gtest: its macros (None, Bool) clash with gtest's names
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace sablewick {
namespace {

void xdotool(const QStringList& arguments)
{
    QProcess p;
    p.start("xdotool", arguments);
    ASSERT_TRUE(p.waitForFinished(10000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

bool waitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(5);
    return condition();
}

// The modifiers the server has down now.
unsigned modifiersDown(Display* display)
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return mask & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
}

// On a busy machine the monitor reads a press late, when the user has let go of the chord: the
// chord is still the one that was held at the press. The monitor is held up here the way load
// holds it up: its thread is busy with a click while the hot key goes down and up.
TEST(X11InputMonitorTest, AnIgnoredChordReadLateIsStillIgnored)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    std::mutex mutex;
    std::condition_variable released;
    bool letGo = false;
    std::atomic<bool> inClick{false};
    std::atomic<int> keys{0};
    X11InputMonitor::Callbacks callbacks;
    callbacks.leftClick = [&](double, QPoint) {
        inClick = true;
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return letGo; });
    };
    callbacks.keyDown = [&](double, QPoint) { ++keys; };
    const unsigned chord = ControlMask | Mod1Mask | Mod4Mask;
    std::optional<X11InputMonitor> monitor;
    monitor.emplace(callbacks, std::vector<X11KeyChord>{x11KeyChord(XK_r, chord)});
    const auto letTheMonitorGo = [&] {
        {
            std::lock_guard lock(mutex);
            letGo = true;
        }
        released.notify_all();
    };

    xdotool({"mousemove", "5", "5", "click", "1"});
    ASSERT_TRUE(waitUntil([&] { return inClick.load(); })) << "the click never reached the monitor";
    xdotool({"key", "ctrl+alt+super+r"});
    const bool chordUp = waitUntil([&] { return modifiersDown(display) == 0; });
    letTheMonitorGo();
    ASSERT_TRUE(chordUp) << "the chord's modifiers stayed down";

    // A plain key after it: once that is counted, the chord's press has been dealt with too.
    xdotool({"key", "a"});
    EXPECT_TRUE(waitUntil([&] { return keys.load() >= 1; })) << "typing was not seen";
    monitor.reset();
    EXPECT_EQ(keys.load(), 1) << "the hot key was taken for typing";
    XCloseDisplay(display);
}

// The modifier map as it was, put back however the test ends: the X server is shared.
class ModifierMapKeeper {
public:
    explicit ModifierMapKeeper(Display* display)
        : m_display(display)
        , m_map(XGetModifierMapping(display))
    {
    }
    ~ModifierMapKeeper()
    {
        if (!m_map)
            return;
        XSetModifierMapping(m_display, m_map);
        XSync(m_display, False);
        XFreeModifiermap(m_map);
    }
    ModifierMapKeeper(const ModifierMapKeeper&) = delete;
    ModifierMapKeeper& operator=(const ModifierMapKeeper&) = delete;

private:
    Display* m_display;
    XModifierKeymap* m_map;
};

// A layout applied during a recording can make a key a modifier (Caps Lock a Control key, say):
// from then on its chords are chords, and the key itself is no typing.
TEST(X11InputMonitorTest, AKeyMadeAModifierWhileWatchingIsOne)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    const KeyCode f12 = XKeysymToKeycode(display, XK_F12);
    ASSERT_NE(f12, 0);
    std::optional<ModifierMapKeeper> keeper;
    keeper.emplace(display);
    std::atomic<int> keys{0};
    X11InputMonitor::Callbacks callbacks;
    callbacks.keyDown = [&](double, QPoint) { ++keys; };
    std::optional<X11InputMonitor> monitor;
    monitor.emplace(callbacks, std::vector<X11KeyChord>{x11KeyChord(XK_r, Mod4Mask)});

    // F12 becomes a Super key once the monitor watches.
    XModifierKeymap* map = XInsertModifiermapEntry(XGetModifierMapping(display), f12, Mod4MapIndex);
    ASSERT_TRUE(map);
    const int changed = XSetModifierMapping(display, map);
    XFreeModifiermap(map);
    ASSERT_EQ(changed, MappingSuccess);
    XSync(display, False);

    xdotool({"keydown", "F12", "key", "r", "keyup", "F12"});
    // A plain key after it: once that is counted, the chord has been dealt with too.
    xdotool({"key", "a"});
    EXPECT_TRUE(waitUntil([&] { return keys.load() >= 1; })) << "typing was not seen";
    monitor.reset();
    EXPECT_EQ(keys.load(), 1) << "the new modifier or its chord was taken for typing";
    keeper.reset();
    XCloseDisplay(display);
}

}  // namespace
}  // namespace sablewick
