// The application's controls on a Wayland desktop (headless sway with the wlroots portal, no tray
// and no global shortcuts portal): what cannot work there says why, and keys follow the rules
// they follow on X11.
#include "support/WaylandTestSession.h"

#include "app/GlobalStudioShortcuts.h"
#include "app/RecordingPanel.h"
#include "app/SablewickSettings.h"
#include "app/StudioSession.h"
#include "app/StudioShortcutRecorder.h"
#include "components/CommandShortcut.h"
#include "components/StudioButton.h"
#include "components/StudioLabel.h"
#include "components/StudioSegments.h"
#include "components/StudioSwitch.h"
#include "editor/EditorTestSupport.h"
#include "mainwindow/RecordingSetupSheet.h"
#include "app/SystemHotKeysChoice.h"
#include "platform/system/PreferencesStore.h"
#include "preferences/AppPreferences.h"
#include "preferences/FakeSystemAppearance.h"
#include "recording/PortalCaptureBackend.h"
#include "recording/Recorder.h"
#include "screenshoteditor/ScreenshotSetupSheet.h"
#include "screenshots/ScreenshotCapture.h"

#include <QApplication>
#include <QProcess>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace sablewick {
namespace {

using A = StudioShortcutAction;

// A keyboard of the desktop's own (wtype's virtual keyboard), held while the test waits for the
// compositor to give a window the keyboard focus, then pressing `keys` (wtype's options). A
// virtual keyboard that pressed its keys at once and went would press them before the window had
// a keyboard to hear them: this one waits on its empty input until asked to go on.
class DesktopKeyboard {
public:
    explicit DesktopKeyboard(const QStringList& keys)
    {
        m_process.start(QStringLiteral("wtype"), QStringList{"-"} + keys);
        m_started = m_process.waitForStarted(10000);
    }
    ~DesktopKeyboard()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    // Whether the keyboard's window has it now: where keys go.
    static bool focuses(QWidget& window)
    {
        return QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 10000);
    }
    void press()
    {
        ASSERT_TRUE(m_started) << "wtype did not start";
        m_process.closeWriteChannel();
        ASSERT_TRUE(m_process.waitForFinished(10000));
        ASSERT_EQ(m_process.exitCode(), 0) << m_process.readAllStandardError().toStdString();
    }

private:
    QProcess m_process;
    bool m_started = false;
};

// The visible labels of `window` whose text holds `text`.
int visibleLabelsWith(const QWidget& window, const QString& text)
{
    int count = 0;
    for (const StudioLabel* label : window.findChildren<StudioLabel*>()) {
        if (label->isVisibleTo(&window) && label->text().contains(text))
            ++count;
    }
    return count;
}

// The recording setup sheet over the portal's recorder, editing `options`.
struct SetupSheetBench {
    explicit SetupSheetBench(RecordingOptions& options)
        : sheet(StudioBinding<RecordingOptions>::to(options), recorder,
                [this] { return RecordingCapabilities::read(capture); })
    {
    }
    QTemporaryDir dir;
    PortalCaptureBackend capture;
    Recorder recorder{capture, dir.filePath("Recordings")};
    RecordingSetupSheet sheet;
};

class WaylandDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::optional<QString> problem = test::waylandSessionProblem())
            FAIL() << problem->toStdString();
        ASSERT_TRUE(QGuiApplication::platformName().startsWith("wayland"))
            << QGuiApplication::platformName().toStdString();
    }

    MemoryPreferencesStore store;
    AppPreferences preferences{store, std::make_shared<test::FakeSystemAppearance>()};
};

// Sway offers no global shortcuts portal: the settings say so once, above the three rows, with no
// row of its own claiming that another program took its key, and neither their header nor the
// note promises them in other apps or from a tray that is not there; the editor's keys still work.
TEST_F(WaylandDesktopTest, WithoutTheShortcutsPortalSettingsSayOnceThatNoKeyIsSystemWide)
{
    std::unique_ptr<SystemHotKeys> keys = makeSystemHotKeys(true);
    EXPECT_FALSE(keys->systemWide());
    GlobalStudioShortcuts shortcuts(preferences, std::move(keys), [](A) {});
    EXPECT_FALSE(shortcuts.holdsKeys());
    EXPECT_TRUE(preferences.registrationErrors().empty());

    SablewickSettings settings(preferences, store);
    settings.setTab(SettingsTab::shortcuts);
    settings.show();
    EXPECT_EQ(visibleLabelsWith(settings, "does not let programs use system-wide keys"), 1);
    for (const StudioShortcutRecorder* row : settings.findChildren<StudioShortcutRecorder*>())
        EXPECT_FALSE(row->message()) << title(row->action()).toStdString() << ": " << row->message()->toStdString();
    EXPECT_EQ(visibleLabelsWith(settings, "unavailable"), 0);
    EXPECT_EQ(visibleLabelsWith(settings, "any app"), 0);
    EXPECT_EQ(visibleLabelsWith(settings, "tray"), 0);
    EXPECT_EQ(visibleLabelsWith(settings, "Recording"), 1);
    settings.close();

    // An editor key, as the editor window carries it, reaches its command.
    QWidget window;
    window.resize(400, 300);
    int saves = 0;
    auto* save = new QShortcut(commandShortcut(preferences, A::save), &window);
    QObject::connect(save, &QShortcut::activated, [&] { ++saves; });
    ASSERT_EQ(commandShortcut(preferences, A::save), QKeySequence(Qt::CTRL | Qt::Key_S));
    DesktopKeyboard keyboard({"-M", "ctrl", "-k", "s", "-m", "ctrl"});
    window.show();
    ASSERT_TRUE(DesktopKeyboard::focuses(window));
    keyboard.press();
    EXPECT_TRUE(QTest::qWaitFor([&] { return saves == 1; }, 5000));
}

// No pointer position outside our windows: the panel's button is off and says why, and the
// settings row of its key shows the same reason.
TEST_F(WaylandDesktopTest, MarkZoomAtPointerIsOffWithTheReason)
{
    test::EditorBench bench;
    PortalCaptureBackend capture;
    StudioSessionServices services;
    services.defaults = &store;
    services.preferences = &preferences;
    services.editor = bench.services;
    services.makeHotKeys = [] { return makeSystemHotKeys(true); };
    services.capture = &capture;
    services.recordingsFolder = bench.path("Recordings");
    StudioSession session(std::move(services));
    ASSERT_TRUE(session.recorder());
    const std::optional<QString> reason = session.recorder()->markZoomUnavailableReason();
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->contains("pointer")) << reason->toStdString();

    RecordingPanel panel(*session.recorder(), preferences);
    StudioIconButton* mark = nullptr;
    for (StudioIconButton* button : panel.findChildren<StudioIconButton*>()) {
        if (button->accessibleName() == "Mark zoom at pointer")
            mark = button;
    }
    ASSERT_TRUE(mark);
    EXPECT_FALSE(mark->isEnabled());
    EXPECT_EQ(mark->toolTip(), *reason);

    EXPECT_EQ(preferences.registrationErrors(), (std::map<A, QString>{{A::markZoom, *reason}}));
    SablewickSettings settings(preferences, store);
    settings.setTab(SettingsTab::shortcuts);
    for (const StudioShortcutRecorder* row : settings.findChildren<StudioShortcutRecorder*>()) {
        if (row->action() == A::markZoom) {
            EXPECT_EQ(row->message(), reason);
        }
    }
}

// No click reaches a Wayland client from other applications here (xdg-desktop-portal-wlr sends no
// pointer position, so even the input devices could not place one): the setup sheet does not
// offer to highlight clicks, and says why.
TEST_F(WaylandDesktopTest, TheSetupSheetDoesNotOfferToHighlightClicksItCannotSee)
{
    RecordingOptions options;
    options.showCursor = true;
    options.showClicks = true;
    SetupSheetBench bench(options);
    RecordingSetupSheet& sheet = bench.sheet;
    const RecordingCapabilities capabilities = RecordingCapabilities::read(bench.capture);
    ASSERT_FALSE(capabilities.typingAccess);
    ASSERT_TRUE(capabilities.inputNote);
    auto* toggle = sheet.findChild<QAbstractButton*>("Highlight clicks");
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(toggle->parentWidget()->toolTip(), *capabilities.inputNote);
    EXPECT_TRUE(options.showClicks) << "the choice is kept for a desktop that sees clicks";
}

// The wlroots portal sends no pointer beside the pictures, and its hidden pointer still shows on
// an output that draws the pointer itself (as this headless one does): the recording setup does
// not offer to leave it out, says so on the switch's row, and keeps the choice. It says where the
// panel will be in the movie too.
TEST_F(WaylandDesktopTest, TheSetupSheetSaysWhatThisDesktopPutsInTheMovie)
{
    RecordingOptions options;
    options.showCursor = false;
    SetupSheetBench bench(options);
    RecordingSetupSheet& sheet = bench.sheet;
    const std::optional<QString> reason = bench.capture.pointerAlwaysShownReason();
    ASSERT_TRUE(reason);
    EXPECT_EQ(RecordingCapabilities::read(bench.capture).pointerNote, reason);
    auto* toggle = sheet.findChild<QAbstractButton*>("Show pointer");
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(toggle->parentWidget()->toolTip(), *reason);
    EXPECT_EQ(visibleLabelsWith(sheet, *reason), 1);
    EXPECT_EQ(visibleLabelsWith(sheet, "You can adjust its appearance"), 0);
    EXPECT_FALSE(options.showCursor) << "the choice is kept for a desktop that can leave the pointer out";
    // Sway places the panel, not the program: the setup says it will be in the movie, and where.
    const std::optional<QString> panel = RecordingCapabilities::read(bench.capture).panelNote;
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->contains("in the middle of the screen")) << panel->toStdString();
    EXPECT_EQ(visibleLabelsWith(sheet, *panel), 1);
}

// Sway places the panel itself, in the middle of the screen, over the editor: "Recording ready"
// goes by itself after a while, and at once when a window of the program gets the keyboard.
TEST_F(WaylandDesktopTest, TheReadyPanelLeavesByItselfOrForTheEditor)
{
    QTemporaryDir dir;
    PortalCaptureBackend capture;
    Recorder recorder(capture, dir.filePath("Recordings"));
    RecordingPanelController panels(preferences);
    std::optional<bool> started;
    recorder.start(RecordingOptions{}, [&](bool ok) { started = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.has_value(); }, 30000));
    ASSERT_TRUE(*started) << recorder.notice().value_or("(no notice)").toStdString();
    panels.show(recorder);
    ASSERT_TRUE(panels.panel());
    recorder.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.finishedURL().has_value() || recorder.notice(); }, 30000));
    ASSERT_TRUE(recorder.finishedURL()) << recorder.notice().value_or("").toStdString();
    ASSERT_EQ(panels.panel()->row(), RecordingPanel::Row::ready);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panels.panel(); }, 30000)) << "the ready panel stayed";

    // Shown again over the finished recording, it goes as the editor takes the keyboard, long
    // before its time is up.
    panels.show(recorder);
    ASSERT_TRUE(panels.panel());
    ASSERT_EQ(panels.panel()->row(), RecordingPanel::Row::ready);
    QWidget editor;
    editor.resize(400, 300);
    editor.show();
    ASSERT_TRUE(DesktopKeyboard::focuses(editor));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panels.panel(); }, 3000)) << "the ready panel stayed over the editor";
}

// The portal's screenshots show the pointer whatever is asked: the screenshot setup sheet does not
// offer to leave it out, and says so beside the switch.
TEST_F(WaylandDesktopTest, TheScreenshotSheetSaysThePointerIsAlwaysIncluded)
{
    QTemporaryDir dir;
    ScreenshotCaptureServices services;
    services.portal = true;
    services.folder = dir.filePath("Screenshots");
    ScreenshotCapture capture(services);
    const std::optional<QString> reason = capture.pointerAlwaysShown();
    ASSERT_TRUE(reason);

    ScreenshotSetupSheet sheet([&] { return capture.displays(); });
    sheet.setPointerAlwaysShown(*reason);
    sheet.show();
    // Display mode, the one capture that reads the pointer switch.
    auto* mode = sheet.findChild<StudioSegments*>();
    ASSERT_TRUE(mode);
    QTest::mouseClick(mode, Qt::LeftButton, {}, mode->segmentRect(2).center());
    ASSERT_EQ(sheet.options().mode, ScreenshotCaptureMode::display);
    auto* pointer = sheet.findChild<StudioSwitch*>();
    ASSERT_TRUE(pointer);
    ASSERT_EQ(pointer->text(), "Include pointer");
    EXPECT_FALSE(pointer->isEnabled());
    EXPECT_TRUE(pointer->isChecked());
    EXPECT_TRUE(sheet.options().includeCursor);
    EXPECT_EQ(visibleLabelsWith(sheet, *reason), 1);
}

// Sway without a bar has no tray: the switch cannot be on, the settings say what closing the last
// window does, and nothing tells of what the icon would offer.
TEST_F(WaylandDesktopTest, WithoutATrayTheTraySwitchIsOffWithTheReason)
{
    SablewickSettings settings(preferences, store);
    settings.setTab(SettingsTab::general);
    settings.show();
    auto* toggle = settings.form()->findChild<StudioSwitch*>();
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(visibleLabelsWith(settings, "No system tray is running"), 1);
    EXPECT_EQ(visibleLabelsWith(settings, "from any app"), 0);
}

// Escape closes the settings window here as it does on X11, whichever tab is open.
TEST_F(WaylandDesktopTest, EscapeClosesTheSettingsWindow)
{
    for (const SettingsTab tab : allSettingsTabs) {
        SCOPED_TRACE(rawValue(tab).toStdString());
        SablewickSettings settings(preferences, store);
        settings.setTab(tab);
        DesktopKeyboard keyboard({"-k", "Escape"});
        settings.show();
        ASSERT_TRUE(DesktopKeyboard::focuses(settings));
        keyboard.press();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !settings.isVisible(); }, 5000));
    }
}

}  // namespace
}  // namespace sablewick
