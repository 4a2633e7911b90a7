// The system-wide keys on the private X server: real grabs, real key presses through XTEST.
#include "app/GlobalStudioShortcuts.h"

#include "app/StudioSession.h"
#include "app/StudioShortcutRecorder.h"
#include "components/StudioButton.h"
#include "editor/EditorTestSupport.h"
#include "recording/FakeCaptureBackend.h"
#include "recording/Recorder.h"

#include "platform/system/PreferencesStore.h"
#include "platform/x11/X11HotKeys.h"
#include "preferences/AppPreferences.h"
#include "preferences/FakeSystemAppearance.h"
#include "support/CapturedWarnings.h"
#include "support/TemporaryEnvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>
#include <QThread>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <vector>

namespace sablewick {
namespace {

using A = StudioShortcutAction;

// Runs xdotool, which types through the server's XTEST extension, and waits up to 10 seconds for
// it. Its ASSERTs end only this helper, so a failed xdotool is recorded as a failure while the
// calling test goes on.
void xdotool(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(p.waitForFinished(10000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Polls for up to 5 seconds, letting Qt dispatch events for 10 ms and then sleeping 5 ms each
// turn, because a grabbed key reaches the program only as an X event the event loop must handle.
// The condition is tested once more after the loop, so one that turns true at the deadline still
// passes.
bool waitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return condition();
}

// Another X client holding a key on the root window, as a desktop's own shortcuts do.
class OtherClientGrab {
public:
    // Opens a connection of its own, so the server sees a separate client holding the key. XSync
    // waits until the server has processed the grab, so a grab the program makes afterwards finds
    // the key already taken.
    explicit OtherClientGrab(const StudioKeyBinding& binding) : m_display(XOpenDisplay(nullptr))
    {
        m_keycode = XKeysymToKeycode(m_display, binding.x11Keysym());
        m_modifiers = binding.x11Modifiers();
        XGrabKey(m_display, m_keycode, m_modifiers, DefaultRootWindow(m_display), False, GrabModeAsync,
                 GrabModeAsync);
        XSync(m_display, False);
    }
    // Closing the connection ends this client, and the server drops its grab with it.
    ~OtherClientGrab() { XCloseDisplay(m_display); }

private:
    Display* m_display;
    unsigned m_keycode = 0;
    unsigned m_modifiers = 0;
};

// Keys other than the defaults, which an application under test may hold meanwhile.
StudioKeyBinding otherKey(Qt::Key key)
{
    // Ctrl+Alt+Meta plus a letter, which xdotool types as ctrl+alt+super.
    return *StudioKeyBinding::capture(key, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

TEST(GlobalShortcutsX11Test, PressedKeysReachTheirActionsAndATakenKeyFailsAlone)
{
    ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "x11 tests run under the test command's Xvfb";
    // Made before the shortcuts register, so their grab of Ctrl+Alt+Meta+K finds it taken and only
    // markZoom fails, while J and L stay free.
    OtherClientGrab other(otherKey(Qt::Key_K));

    MemoryPreferencesStore store;
    AppPreferences preferences(store, std::make_shared<test::FakeSystemAppearance>());
    preferences.setShortcutOverrides({{A::recording, {otherKey(Qt::Key_J)}},
                                      {A::markZoom, {otherKey(Qt::Key_K)}},
                                      {A::captureScreenshot, {otherKey(Qt::Key_L)}}});
    std::vector<A> performed;
    auto keys = X11HotKeys::open();
    ASSERT_TRUE(keys);
    GlobalStudioShortcuts shortcuts(preferences, std::move(keys), [&](A action) { performed.push_back(action); });

    EXPECT_EQ(preferences.registrationErrors(),
              (std::map<A, QString>{{A::markZoom, GlobalStudioShortcuts::unavailableMessage}}));
    EXPECT_EQ(shortcuts.registered(), (std::set<A>{A::recording, A::captureScreenshot}));

    xdotool({"key", "ctrl+alt+super+j"});
    ASSERT_TRUE(waitUntil([&] { return performed.size() == 1; }));
    xdotool({"key", "ctrl+alt+super+l"});
    ASSERT_TRUE(waitUntil([&] { return performed.size() == 2; }));
    EXPECT_EQ(performed, (std::vector<A>{A::recording, A::captureScreenshot}));

    // With Caps Lock on the key still arrives.
    xdotool({"key", "Caps_Lock"});
    // The press comes between two Caps_Lock toggles, so it carries the Lock modifier on top of
    // Ctrl+Alt+Meta. The second toggle restores the state for the steps that follow.
    xdotool({"key", "ctrl+alt+super+j"});
    xdotool({"key", "Caps_Lock"});
    ASSERT_TRUE(waitUntil([&] { return performed.size() == 3; }));

    // A key held past the repeat delay is one press.
    xdotool({"keydown", "ctrl+alt+super+l"});
    ASSERT_TRUE(waitUntil([&] { return performed.size() == 4; }));
    // Held for 900 ms with the event loop running, so any repeats the server sends would be
    // dispatched. The check that the fifth action is recording, not another screenshot, catches
    // them.
    const auto held = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
    while (std::chrono::steady_clock::now() < held)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    xdotool({"keyup", "ctrl+alt+super+l"});
    xdotool({"key", "ctrl+alt+super+j"});
    // Waits for at least five rather than exactly five, so extra repeats end the wait instead of
    // running it to the timeout; the comparison below then fails.
    ASSERT_TRUE(waitUntil([&] { return performed.size() >= 5; }));
    EXPECT_EQ(performed, (std::vector<A>{A::recording, A::captureScreenshot, A::recording,
                                         A::captureScreenshot, A::recording}));

    // While a shortcut is being recorded the keys go to whoever has the focus, not to us.
    preferences.setShortcutCapture(A::save);
    // setShortcutCapture has released every grab, so this J goes to the focused client. The L
    // pressed after endShortcutCapture is grabbed again and acts, and a count of six shows the J
    // was never dispatched.
    xdotool({"key", "ctrl+alt+super+j"});
    preferences.endShortcutCapture(A::save);
    xdotool({"key", "ctrl+alt+super+l"});
    ASSERT_TRUE(waitUntil([&] { return performed.size() >= 6; }));
    EXPECT_EQ(performed.back(), A::captureScreenshot);
    EXPECT_EQ(performed.size(), 6u);
}

// The X server switches consoles on Ctrl+Alt+F1 to F12 itself: such a key can be grabbed but never
// arrives. Settings refuses it with that reason, for the system-wide actions only, and one read
// back from the preferences is reported rather than held.
// A settings window's rows for a system-wide action and one inside the editor, active.
struct ShortcutRows {
    // Both rows are children of window, which owns and deletes them; the pointers only reach them.
    // The window is shown and activated so it can take the keyboard focus the recorders need.
    explicit ShortcutRows(AppPreferences& preferences)
    {
        auto* layout = new QVBoxLayout(&window);
        recording = new StudioShortcutRecorder(A::recording, preferences, &window);
        loop = new StudioShortcutRecorder(A::loop, preferences, &window);
        layout->addWidget(recording);
        layout->addWidget(loop);
        window.show();
        window.activateWindow();
    }
    // Key events below go to the focus widget, so the window must be active first.
    bool shown() { return QTest::qWaitForWindowActive(&window); }

    QWidget window;
    StudioShortcutRecorder* recording = nullptr;
    StudioShortcutRecorder* loop = nullptr;
};

TEST(GlobalShortcutsX11Test, AKeyTheServerKeepsIsRefusedWithTheReason)
{
    MemoryPreferencesStore store;
    AppPreferences preferences(store, std::make_shared<test::FakeSystemAppearance>());
    const StudioKeyBinding consoleKey = *StudioKeyBinding::capture(Qt::Key_F9, Qt::ControlModifier | Qt::AltModifier);
    // Set before the shortcuts exist, so the first registration already meets the console key and
    // reports it against captureScreenshot.
    preferences.setShortcutOverrides({{A::captureScreenshot, {consoleKey}}});
    auto keys = X11HotKeys::open();
    ASSERT_TRUE(keys);
    GlobalStudioShortcuts shortcuts(preferences, std::move(keys), [](A) {});
    ASSERT_EQ(preferences.registrationErrors().count(A::captureScreenshot), 1u);
    EXPECT_TRUE(preferences.registrationErrors().at(A::captureScreenshot).contains("console"))
        << preferences.registrationErrors().at(A::captureScreenshot).toStdString();
    EXPECT_FALSE(shortcuts.registered().count(A::captureScreenshot));
    EXPECT_TRUE(shortcuts.registered().count(A::recording));

    ShortcutRows rows(preferences);
    ASSERT_TRUE(rows.shown());
    QWidget& window = rows.window;
    StudioShortcutRecorder* recording = rows.recording;
    StudioShortcutRecorder* loop = rows.loop;

    struct Case {
        const char* name;
        StudioShortcutRecorder* row;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool refused;
    };
    const Case cases[] = {
        {"a console key for a system-wide action", recording, Qt::Key_F9, Qt::ControlModifier | Qt::AltModifier, true},
        {"the last console key", recording, Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier, true},
        {"the same key without Alt", recording, Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier, false},
        {"a console key inside the editor", loop, Qt::Key_F9, Qt::ControlModifier | Qt::AltModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, which also drops the console key set above and any binding an
        // earlier case accepted, so every case starts from the defaults.
        preferences.setShortcutOverrides({});
        const std::optional<StudioKeyBinding> before = preferences.binding(c.row == recording ? A::recording : A::loop);
        QTest::mouseClick(c.row->recordButton(), Qt::LeftButton);
        QApplication::processEvents();  // the row takes the keyboard
        ASSERT_TRUE(c.row->isCapturing());
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        // Sent straight to the widget, bypassing the X server, so Ctrl+Alt+F9 arrives whole. Typed
        // for real, the server keeps the press, as the next test shows.
        QTest::sendKeyEvent(QTest::Press, target, c.key, QString(), c.modifiers);
        QTest::sendKeyEvent(QTest::Release, target, c.key, QString(), c.modifiers);
        const A action = c.row == recording ? A::recording : A::loop;
        // The outcome turns on the action, not just the key. F9 and F12 with Ctrl+Alt are refused
        // for recording, Ctrl+Shift+F9 is accepted, and Ctrl+Alt+F9 is accepted for loop, an
        // action inside the editor.
        if (c.refused) {
            ASSERT_TRUE(c.row->message());
            EXPECT_TRUE(c.row->message()->contains("console")) << c.row->message()->toStdString();
            EXPECT_EQ(preferences.binding(action), before);
        } else {
            EXPECT_FALSE(c.row->message()) << c.row->message()->toStdString();
            EXPECT_EQ(preferences.binding(action), StudioKeyBinding::capture(c.key, c.modifiers));
        }
        // A row still capturing after its case gets Escape, so the next case's click starts a
        // fresh capture.
        if (c.row->isCapturing())
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_Escape, QString(), Qt::NoModifier);
    }
}

// Typed for real, Ctrl+Alt+F9 never reaches the program: the server takes the press to switch
// consoles and lets only the release through. The row being recorded says why at once.
TEST(GlobalShortcutsX11Test, AConsoleKeyTypedIntoARowSaysWhyWhereItWasTyped)
{
    MemoryPreferencesStore store;
    AppPreferences preferences(store, std::make_shared<test::FakeSystemAppearance>());
    auto keys = X11HotKeys::open();
    ASSERT_TRUE(keys);
    GlobalStudioShortcuts shortcuts(preferences, std::move(keys), [](A) {});

    ShortcutRows rows(preferences);
    ASSERT_TRUE(rows.shown());

    struct Case {
        const char* name;
        StudioShortcutRecorder* row;
        A action;
        QString expected;  // empty: the server's own reason
    };
    const Case cases[] = {
        {"a system-wide action", rows.recording, A::recording, QString()},
        {"an action inside the editor", rows.loop, A::loop, StudioShortcutRecorder::keptMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<StudioKeyBinding> before = preferences.binding(c.action);
        QTest::mouseClick(c.row->recordButton(), Qt::LeftButton);
        // xdotool types into whichever X window has the focus, so the wait lasts until the focus
        // is inside the row being recorded.
        ASSERT_TRUE(
            waitUntil([&] { return QApplication::focusWidget() && c.row->isAncestorOf(QApplication::focusWidget()); }));
        xdotool({"key", "ctrl+alt+F9"});
        // Only the release reaches the program, yet the row must stop capturing on its own and
        // explain why, with no key bound.
        ASSERT_TRUE(waitUntil([&] { return !c.row->isCapturing(); }));
        ASSERT_TRUE(c.row->message());
        if (c.expected.isEmpty())
            EXPECT_TRUE(c.row->message()->contains("console")) << c.row->message()->toStdString();
        else
            EXPECT_EQ(*c.row->message(), c.expected);
        // isVisibleTo checks against the window, so a label left hidden inside the row fails even
        // while the message is set.
        EXPECT_TRUE(c.row->messageLabel()->isVisibleTo(&rows.window));
        EXPECT_EQ(preferences.binding(c.action), before);
    }
}

// Without a server there are no system-wide keys, and the log says why for the bug report.
TEST(GlobalShortcutsX11Test, NoServerMeansNoKeysAndALineSayingWhy)
{
    test::CapturedWarnings warnings("sablewick.platform");
    test::ScopedEnvironment environment;
    // With DISPLAY removed, X11HotKeys::open has no server to connect to and returns nothing. The
    // warnings collected from sablewick.platform must then hold exactly one line.
    environment.unset("DISPLAY");
    EXPECT_FALSE(X11HotKeys::open());
    const std::vector<QString> lines = warnings.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("No X display is set."))) << lines[0].toStdString();
}

// The recording key on a whole session: it asks for the setup (which starts the recording), then
// stops the recording under way.
TEST(GlobalShortcutsX11Test, RecordingKeyStartsAndStopsARecording)
{
    // A whole StudioSession runs on a fake capture backend, with real X11 hot keys built through
    // makeHotKeys. holdsKeys is checked first, so a failed grab fails here rather than as a
    // timeout below.
    test::EditorBench bench;
    MemoryPreferencesStore store;
    AppPreferences preferences(store, std::make_shared<test::FakeSystemAppearance>());
    test::FakeCaptureBackend capture;
    StudioSessionServices services;
    services.defaults = &store;
    services.preferences = &preferences;
    services.editor = bench.services;
    services.makeHotKeys = [] { return std::unique_ptr<SystemHotKeys>(X11HotKeys::open()); };
    services.capture = &capture;
    services.recordingsFolder = bench.path("Recordings");
    StudioSession session(std::move(services));
    ASSERT_TRUE(session.globalShortcuts()->holdsKeys());

    // The setup sheet answers the request by starting the recording.
    QObject::connect(&session, &StudioSession::recordingSetupRequestedChanged, [&] {
        // Only a change to a requested setup acts, so clearing the flag below starts nothing a
        // second time.
        if (!session.recordingSetupRequested())
            return;
        session.setRecordingSetupRequested(false);
        session.recorder()->start(RecordingOptions());
        // The fake backend completes the start at its own clock, so the recorder can report that
        // it is recording.
        capture.completeStart(capture.clock);
    });
    // No overrides are set, so Ctrl+Alt+Super+R reaches recording through its default key.
    xdotool({"key", "ctrl+alt+super+r"});
    ASSERT_TRUE(waitUntil([&] { return session.recorder()->isRecording(); })) << "the key did not start a recording";

    xdotool({"key", "ctrl+alt+super+r"});
    // The second press stops the recording. The recorder stays finalizing until the backend's
    // events report it finished, and only then is finishedURL set.
    ASSERT_TRUE(waitUntil([&] { return session.recorder()->isFinalizing(); })) << "the key did not stop it";
    capture.lastEvents.finished();
    EXPECT_TRUE(waitUntil([&] { return session.recorder()->finishedURL().has_value(); }));
}

}  // namespace
}  // namespace sablewick
