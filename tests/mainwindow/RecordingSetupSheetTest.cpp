#include "mainwindow/RecordingSetupSheet.h"

#include "components/StudioButton.h"
#include "components/StudioLabel.h"
#include "components/StudioMenuPicker.h"
#include "components/WidgetFit.h"
#include "components/WindowSheet.h"
#include "recording/FakeCaptureBackend.h"
#include "recording/Recorder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTest>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace sablewick {
namespace {

using test::FakeCaptureBackend;

class RecordingSetupSheetTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeCaptureBackend backend;
    Recorder recorder{backend, dir.filePath("Recordings")};
    RecordingOptions options;
    std::unique_ptr<RecordingSetupSheet> sheet;

    void open()
    {
        sheet = std::make_unique<RecordingSetupSheet>(StudioBinding<RecordingOptions>::to(options), recorder,
                                                      [this] { return RecordingCapabilities::read(backend); });
    }
    QStringList texts() const
    {
        QStringList all;
        for (const QLabel* l : sheet->findChildren<QLabel*>())
            if (l->isVisibleTo(sheet.get()) || !l->isHidden())
                all << l->text();
        return all;
    }
    StudioButton* button(const QString& title) const
    {
        for (StudioButton* b : sheet->findChildren<StudioButton*>())
            if (b->text() == title)
                return b;
        return nullptr;
    }
    QAbstractButton* toggle(const QString& title) const { return sheet->findChild<QAbstractButton*>(title); }
    // The sheet over an active window, as the main window presents it; null when either did not
    // become active.
    QDialog* presentOver(QWidget& window, RecordingSetupSheet*& content)
    {
        window.resize(1380, 900);
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            return nullptr;
        content = new RecordingSetupSheet(StudioBinding<RecordingOptions>::to(options), recorder,
                                          [this] { return RecordingCapabilities::read(backend); });
        QDialog* shown = WindowSheet::present(&window, content, true);
        return QTest::qWaitForWindowActive(shown) ? shown : nullptr;
    }
};

TEST_F(RecordingSetupSheetTest, ShowsTheDisplaysAndTheSizeTheRecorderWillUse)
{
    options.displayID = 404;  // unplugged since: the main display is chosen instead
    open();
    EXPECT_EQ(options.displayID, 7u);
    auto* picker = sheet->findChild<StudioMenuPicker*>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->labels(), QStringList({"Display 7", "Display 9"}));
    EXPECT_TRUE(texts().contains("1280 × 720 · 60 fps"));
    EXPECT_TRUE(texts().contains("System audio"));  // the footer's summary
    EXPECT_TRUE(button("Start recording")->isEnabled());

    // The main display's number is not listed: the first display is chosen.
    backend.mainDisplay = 1234;
    options.displayID = 404;
    sheet->refreshCapabilities();
    EXPECT_EQ(options.displayID, 7u);

    // No displays left: none is chosen, the sheet says so and start is off.
    backend.displayList.clear();
    sheet->refreshCapabilities();
    EXPECT_FALSE(options.displayID);
    EXPECT_TRUE(texts().contains("Connect a display to start recording."));
    EXPECT_FALSE(sheet->findChild<StudioMenuPicker*>());
    EXPECT_FALSE(button("Start recording")->isEnabled());
}

TEST_F(RecordingSetupSheetTest, SwitchesEditTheOptionsAndTheirNotes)
{
    open();
    ASSERT_TRUE(toggle("Microphone"));
    toggle("Microphone")->click();
    EXPECT_TRUE(options.microphone);
    EXPECT_TRUE(texts().contains("System audio + microphone"));
    EXPECT_TRUE(texts().contains("Desk microphone"));

    // No microphone connected: the note, and start is off until Microphone is turned off.
    backend.microphone.reset();
    sheet->refreshCapabilities();
    EXPECT_TRUE(texts().contains("No microphone connected"));
    EXPECT_TRUE(texts().contains("Connect a microphone or turn Microphone off to continue."));
    EXPECT_FALSE(sheet->canStart());
    toggle("Microphone")->click();
    EXPECT_FALSE(texts().contains("Connect a microphone or turn Microphone off to continue."));
    EXPECT_TRUE(sheet->canStart());

    // Access refused: the note and its settings button, start stays on (the recorder reports).
    backend.microphone = QStringLiteral("mic-1");
    backend.microphoneStatus = MicrophoneAuthorization::denied;
    sheet->refreshCapabilities();
    toggle("Microphone")->click();
    EXPECT_TRUE(texts().contains("Microphone access is turned off."));
    QSignalSpy settings(sheet.get(), &RecordingSetupSheet::settingsRequested);
    ASSERT_TRUE(button("Open Microphone Settings"));
    button("Open Microphone Settings")->click();
    ASSERT_EQ(settings.count(), 1);
    EXPECT_EQ(settings.at(0).at(0).toString(), "Privacy_Microphone");
    EXPECT_TRUE(sheet->canStart());

    // Pointer off turns the highlight off for editing but keeps its value.
    options.showClicks = true;
    toggle("Show pointer")->click();
    EXPECT_FALSE(options.showCursor);
    EXPECT_FALSE(toggle("Highlight clicks")->isEnabled());
    EXPECT_TRUE(options.showClicks);

    toggle("System audio")->click();
    toggle("Microphone")->click();
    EXPECT_TRUE(texts().contains("Silent recording"));
}

// Presented over a window as the main window presents it: every row of the form is seen whole
// without scrolling, down to "Highlight clicks", and the keyboard starts on the first choice of
// the form, the display, not on the close button.
TEST_F(RecordingSetupSheetTest, OpensWholeWithTheFocusOnTheDisplay)
{
    QWidget window;
    RecordingSetupSheet* content = nullptr;
    QDialog* sheet = presentOver(window, content);
    ASSERT_TRUE(sheet);
    for (const char* name : {"System audio", "Microphone", "Show pointer", "Highlight clicks"}) {
        auto* toggle = content->findChild<QAbstractButton*>(name);
        ASSERT_TRUE(toggle) << name;
        EXPECT_EQ(test::clippingOf(toggle->parentWidget()), "") << name;
    }
    auto* picker = content->findChild<StudioMenuPicker*>();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == picker; }, 2000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    sheet->close();
}

// Tab goes from one control the user sees to the next, round the whole sheet: from the last
// switch straight to Cancel, with no stop on anything that shows no focus.
TEST_F(RecordingSetupSheetTest, TabStopsOnlyOnTheControls)
{
    QWidget window;
    RecordingSetupSheet* content = nullptr;
    QDialog* sheet = presentOver(window, content);
    ASSERT_TRUE(sheet);
    auto* picker = content->findChild<StudioMenuPicker*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == picker; }, 2000));
    // What a stop is called: its name, a button's words, else its kind.
    const auto called = [](QWidget* stop) {
        if (!stop->accessibleName().isEmpty())
            return stop->accessibleName();
        if (auto* button = qobject_cast<QAbstractButton*>(stop); button && !button->text().isEmpty())
            return button->text();
        return QString::fromLatin1(stop->metaObject()->className());
    };
    QStringList stops;
    for (int i = 0; i < 12 && (stops.isEmpty() || QApplication::focusWidget() != picker); ++i) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        stops << called(at);
        QTest::keyClick(at, Qt::Key_Tab);
    }
    const QStringList expected{called(picker), "System audio", "Microphone", "Show pointer",
                               "Highlight clicks", "Cancel", "Start recording", "Close recording setup"};
    EXPECT_EQ(stops, expected) << stops.join(" | ").toStdString();
    sheet->close();
}

TEST_F(RecordingSetupSheetTest, FollowsTheRecordersStartAndItsProblems)
{
    open();
    EXPECT_EQ(sheet->formHeight(), 350);  // typing can be seen: no typing section
    QSignalSpy start(sheet.get(), &RecordingSetupSheet::startRequested);
    button("Start recording")->click();
    EXPECT_EQ(start.count(), 1);

    recorder.start(options);  // held by the fake: the recorder is starting
    EXPECT_TRUE(button("Starting…"));
    EXPECT_FALSE(button("Starting…")->isEnabled());
    EXPECT_FALSE(button("Cancel")->isEnabled());
    EXPECT_FALSE(sheet->canDismiss());
    backend.failStart(CaptureError("The encoder is missing."));
    QCoreApplication::processEvents();
    EXPECT_TRUE(button("Start recording"));
    EXPECT_TRUE(sheet->canDismiss());
    EXPECT_TRUE(texts().contains("Could not start recording: The encoder is missing."));
    EXPECT_EQ(sheet->formHeight(), 310);

    // A refused permission offers its settings pane.
    backend.screenAllowed = {false};
    recorder.start(options);
    EXPECT_TRUE(button("Open Screen Recording Settings"));
    EXPECT_FALSE(button("Quit to finish permission setup"));
    backend.screenRequestGrants = true;
    recorder.start(options);
    EXPECT_TRUE(button("Quit to finish permission setup"));

    // Without typing access the typing section shows and the form grows.
    FakeCaptureBackend quiet;
    quiet.monitorError = CaptureError("no");
    Recorder idle(quiet, dir.filePath("Other"));
    RecordingSetupSheet other(StudioBinding<RecordingOptions>::to(options), idle,
                              [&] { return RecordingCapabilities::read(quiet); });
    EXPECT_EQ(other.formHeight(), 440);

    // Where no setting would help (a Wayland session), one line says so instead of promising
    // zooms on clicks, and nothing is offered.
    EXPECT_TRUE(texts().contains("Clicks become editable zooms. You can move, resize or remove them afterward."));
    backend.monitorError = CaptureError("no");
    backend.inputReason = QStringLiteral("On Wayland only the pointer's path is recorded, not clicks or typing.");
    sheet.reset();
    open();
    EXPECT_TRUE(texts().contains(*backend.inputReason));
    EXPECT_FALSE(texts().contains("Clicks become editable zooms. You can move, resize or remove them afterward."));
    EXPECT_FALSE(texts().contains("Want automatic zooms while typing?"));
    EXPECT_FALSE(button("Set up typing zooms"));
    recorder.clearNotice();
    EXPECT_EQ(sheet->formHeight(), 350);
}

// While the desktop is asked for the screen the sheet says what the start waits for, and its
// Cancel (or Escape) ends the wait and leaves the sheet up, ready to start again. A start that
// ends without a recording gives the keyboard back to the sheet that says why.
TEST_F(RecordingSetupSheetTest, TheWaitForTheShareCanBeCancelledAndAFailedStartTakesTheKeyboard)
{
    QWidget window;
    window.resize(1200, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* content = new RecordingSetupSheet(StudioBinding<RecordingOptions>::to(options), recorder,
                                            [this] { return RecordingCapabilities::read(backend); });
    QDialog* presented = WindowSheet::present(&window, content, true);
    ASSERT_TRUE(QTest::qWaitForWindowActive(presented));
    const auto shows = [content](const QString& text) {
        const QList<QLabel*> labels = content->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(),
                           [&](const QLabel* l) { return l->isVisibleTo(content) && l->text() == text; });
    };
    const auto titled = [content](const QString& title) -> StudioButton* {
        for (StudioButton* b : content->findChildren<StudioButton*>())
            if (b->text() == title)
                return b;
        return nullptr;
    };
    const QString waiting = QStringLiteral("Waiting for the desktop to share the screen…");
    QSignalSpy dismissed(content, &RecordingSetupSheet::dismissRequested);
    backend.holdShare = true;
    for (const bool byEscape : {false, true}) {
        std::optional<bool> started;
        recorder.start(options, [&](bool ok) { started = ok; });
        ASSERT_TRUE(backend.pendingShare);
        QCoreApplication::processEvents();  // the new row is shown once the layout has its turn
        EXPECT_TRUE(shows(waiting));
        ASSERT_TRUE(titled("Cancel"));
        EXPECT_TRUE(titled("Cancel")->isEnabled());
        EXPECT_FALSE(titled("Starting…")->isEnabled());
        if (byEscape)
            QTest::keyClick(presented, Qt::Key_Escape);
        else
            titled("Cancel")->click();
        EXPECT_EQ(started, false);
        EXPECT_FALSE(recorder.isStarting());
        EXPECT_FALSE(shows(waiting));
        EXPECT_FALSE(recorder.notice());
        EXPECT_EQ(dismissed.count(), 0);
        EXPECT_TRUE(presented->isVisible());
    }

    // Shared, then the capture fails: the reason shows and the keyboard is on the sheet's start.
    titled("Start recording")->setFocus();
    recorder.start(options);
    backend.pendingShare(std::nullopt);
    backend.failStart(CaptureError("The shared screen sent no picture."));
    QCoreApplication::processEvents();  // the failure reaches the recorder
    QCoreApplication::processEvents();  // and its row is shown
    EXPECT_TRUE(shows("Could not start recording: The shared screen sent no picture."));
    EXPECT_EQ(QApplication::activeWindow(), presented);
    EXPECT_EQ(QApplication::focusWidget(), titled("Start recording"))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    presented->close();
}

TEST_F(RecordingSetupSheetTest, TheScreenSectionPromisesTheWindowsAreLeftOutOnlyWhereTheyAre)
{
    open();
    EXPECT_TRUE(texts().contains("The entire selected display is recorded. Sablewick windows and floating controls are excluded."));

    backend.panelReason = QStringLiteral("The recording panel shows in it: the X server offers no Composite extension.");
    sheet.reset();
    open();
    EXPECT_TRUE(texts().contains("The entire selected display is recorded. " + *backend.panelReason));
    for (const QString& text : texts())
        EXPECT_FALSE(text.contains("excluded")) << text.toStdString();
}

}  // namespace
}  // namespace sablewick
