#include "app/RecordingPanel.h"

#include "components/StudioButton.h"
#include "components/StudioElidedLabel.h"
#include "components/StudioLabel.h"
#include "platform/system/PreferencesStore.h"
#include "preferences/AppPreferences.h"
#include "recording/FakeCaptureBackend.h"
#include "recording/Recorder.h"
#include "support/PrivateSessionBus.h"
#include "support/TemporaryEnvironment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFileInfo>
#include <QTest>
#include <QStackedWidget>
#include <QDir>
#include <QTemporaryDir>

#include "document/Project.h"

#include <gtest/gtest.h>

namespace sablewick {
namespace {

using test::FakeCaptureBackend;

TEST(RecordingPanelTest, TheClockCountsWholeSecondsWithoutALimitOnMinutes)
{
    const QDateTime start(QDate(2026, 12, 10), QTime(9, 0, 0));
    struct Row {
        qint64 milliseconds;
        const char* text;
    };
    const Row rows[] = {{0, "00:00"}, {999, "00:00"}, {65'400, "01:05"}, {(125 * 60 + 7) * 1000, "125:07"}, {-5000, "00:00"}};
    for (const Row& row : rows)
        EXPECT_EQ(RecordingPanel::elapsed(start, start.addMSecs(row.milliseconds)), row.text) << row.milliseconds;
}

TEST(RecordingPanelTest, SitsAtTheTopCentreOfTheAvailableArea)
{
    EXPECT_EQ(RecordingPanel::placement(QRect()), QRect(525, 18, 390, 64));
    EXPECT_EQ(RecordingPanel::placement(QRect(1920, 30, 1920, 1050)), QRect(1920 + 765, 48, 390, 64));
}

class RecordingPanelFlowTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeCaptureBackend backend;
    Recorder recorder{backend, dir.filePath("Recordings")};
    MemoryPreferencesStore store;
    AppPreferences preferences{store};
    RecordingPanelController controller{preferences, nullptr};

    void record()
    {
        recorder.start({});
        backend.completeStart(backend.clock);
        QCoreApplication::processEvents();
        ASSERT_TRUE(recorder.isRecording());
    }
    StudioButton* button(const QString& title) const
    {
        for (StudioButton* b : controller.panel()->findChildren<StudioButton*>())
            if (b->text() == title && b->isVisibleTo(controller.panel()))
                return b;
        return nullptr;
    }
    QString visibleText(int page) const
    {
        auto* rows = controller.panel()->findChildren<QStackedWidget*>().at(1);
        QStringList texts;
        for (const StudioLabel* l : rows->widget(page)->findChildren<StudioLabel*>())
            texts << l->text();
        for (const StudioElidedLabel* l : rows->widget(page)->findChildren<StudioElidedLabel*>())
            texts << l->text();
        return texts.join('|');
    }
};

TEST_F(RecordingPanelFlowTest, FollowsTheRecordingFromStartToReady)
{
    record();
    controller.show(recorder);
    RecordingPanel* panel = controller.panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(panel->size(), QSize(390, 64));
    EXPECT_EQ(panel->row(), RecordingPanel::Row::recording);
    EXPECT_EQ(visibleText(0), "00:00");

    // Showing again reuses the panel.
    controller.show(recorder);
    EXPECT_EQ(controller.panel(), panel);

    // Mark zoom: a manual point at the pointer, on the recorded display only.
    backend.pointer = {640, 360};
    StudioIconButton* mark = nullptr;
    for (StudioIconButton* b : panel->findChildren<StudioIconButton*>())
        if (b->accessibleName() == "Mark zoom at pointer")
            mark = b;
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->toolTip(), preferences.help("Add zoom at pointer", StudioShortcutAction::markZoom));
    mark->click();
    backend.pointer = {5000, 5000};
    mark->click();
    ASSERT_EQ(recorder.events().size(), 1u);
    EXPECT_EQ(recorder.events()[0].kind, FocusKind::manual);

    ASSERT_TRUE(button("Stop recording"));
    button("Stop recording")->click();
    EXPECT_EQ(panel->row(), RecordingPanel::Row::finishing);
    backend.lastEvents.finished();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->row(), RecordingPanel::Row::ready);
    EXPECT_EQ(visibleText(2), "Recording ready");

    // "Edit" opens the editor and closes the panel.
    int opened = 0;
    controller.openEditor = [&] { ++opened; };
    ASSERT_TRUE(button("Edit"));
    button("Edit")->click();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(controller.panel());
}

// The columns of the panel's picture, right of its status mark and left of `until`, that hold ink
// standing apart from the panel's ground (read left of the mark on the same line of pixels).
int inkedColumns(RecordingPanel& panel, int until)
{
    const QImage picture = panel.grab().toImage();
    int columns = 0;
    for (int x = 16 + 18 + 12; x < until; ++x) {
        for (int y = 6; y < picture.height() - 6; ++y) {
            const QColor ink = picture.pixelColor(x, y), ground = picture.pixelColor(8, y);
            if (std::abs(ink.red() - ground.red()) + std::abs(ink.green() - ground.green())
                    + std::abs(ink.blue() - ground.blue())
                > 120) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

// Every row draws its words in the room its buttons leave, the finishing one too, which a user
// sees only for the moment the movie takes to finish.
TEST_F(RecordingPanelFlowTest, EveryRowDrawsItsWords)
{
    record();
    controller.show(recorder);
    RecordingPanel& panel = *controller.panel();
    const auto leftOf = [&](const char* name) {
        for (const QWidget* w : panel.findChildren<QWidget*>())
            if (const auto* button = qobject_cast<const QAbstractButton*>(w);
                w->isVisibleTo(&panel)
                && (w->accessibleName() == name || w->inherits(name) || (button && button->text() == name)))
                return w->mapTo(&panel, QPoint()).x();
        ADD_FAILURE() << "no " << name << " shows";
        return 0;
    };
    EXPECT_GE(inkedColumns(panel, leftOf("Mark zoom at pointer")), 20) << "recording";
    recorder.stop();
    ASSERT_EQ(panel.row(), RecordingPanel::Row::finishing);
    EXPECT_GE(inkedColumns(panel, leftOf("QProgressBar")), 60) << "finishing";
    backend.lastEvents.finished();
    QCoreApplication::processEvents();
    ASSERT_EQ(panel.row(), RecordingPanel::Row::ready);
    EXPECT_GE(inkedColumns(panel, leftOf("Edit")), 60) << "ready";

    recorder.start({});
    ASSERT_EQ(panel.row(), RecordingPanel::Row::stopped);
    EXPECT_GE(inkedColumns(panel, leftOf("Dismiss recording controls")), 60) << "stopped";
}

TEST_F(RecordingPanelFlowTest, ShowsWhyARecordingStopped)
{
    record();
    controller.show(recorder);
    backend.lastEvents.failed(CaptureError("The disk is full."));
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.panel()->row(), RecordingPanel::Row::stopped);
    EXPECT_EQ(visibleText(3), "Recording failed: The disk is full.");

    // The next start clears the notice: "Recording stopped" until the capture runs.
    recorder.start({});
    EXPECT_EQ(visibleText(3), "Recording stopped");
    backend.completeStart(backend.clock);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.panel()->row(), RecordingPanel::Row::recording);

    // A finish whose sidecar could not be written says so on the ready row.
    QDir().mkpath(FocusSidecar::pathFor(backend.lastRequest->moviePath) + "/blocked");
    recorder.stop();
    backend.lastEvents.finished();
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.panel()->row(), RecordingPanel::Row::ready);
    EXPECT_TRUE(visibleText(2).startsWith("The recording was saved without its clicks and pointer path"));
}

// What the status mark shows, read from the panel's picture 6 pixels either side of the mark's
// centre: the running recording's ring and dot leave the panel's ground there, the check mark is
// the accent, and a failure's filled disk is red on both sides.
bool wearsFailureMark(RecordingPanel& panel)
{
    const QImage picture = panel.grab().toImage();
    const QPoint centre(16 + 9, panel.height() / 2);
    const auto red = [&](QPoint p) {
        const QColor c = picture.pixelColor(p);
        return c.red() > 170 && c.green() < 120 && c.blue() < 120;
    };
    return red(centre - QPoint(6, 0)) && red(centre + QPoint(6, 0));
}

// Only a recording that is ready without a problem wears the check mark; a failure, a capture that
// stopped by itself and a finish without the sidecar wear the failure's mark, never the running
// recording's.
TEST_F(RecordingPanelFlowTest, AProblemWearsTheFailureMark)
{
    record();
    controller.show(recorder);
    RecordingPanel& panel = *controller.panel();
    EXPECT_FALSE(wearsFailureMark(panel)) << "recording";
    backend.lastEvents.failed(CaptureError("The disk is full."));
    QCoreApplication::processEvents();
    ASSERT_EQ(panel.row(), RecordingPanel::Row::stopped);
    EXPECT_TRUE(wearsFailureMark(panel)) << "failed";

    record();
    backend.lastEvents.stopped(CaptureError("The screen share ended"));
    QCoreApplication::processEvents();
    backend.lastEvents.finished();
    QCoreApplication::processEvents();
    ASSERT_EQ(panel.row(), RecordingPanel::Row::ready);
    EXPECT_TRUE(visibleText(2).startsWith("Capture stopped: The screen share ended.")) << visibleText(2).toStdString();
    EXPECT_TRUE(wearsFailureMark(panel)) << "stopped by itself";

    record();
    recorder.stop();
    backend.lastEvents.finished();
    QCoreApplication::processEvents();
    ASSERT_EQ(visibleText(2), "Recording ready");
    EXPECT_FALSE(wearsFailureMark(panel)) << "ready";
}

// Stands in for the desktop's file manager on the bus. It serves from this thread, so it hears a
// call only while the caller's thread goes on running: it answers then, or keeps the call for ever.
class FileManagerOnThisThread final : public QDBusVirtualObject {
public:
    bool answers = true;
    int heard = 0;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QStringLiteral("ShowItems"))
            return false;
        ++heard;
        if (answers)
            connection.send(message.createReply());
        return true;
    }
};

TEST_F(RecordingPanelFlowTest, RevealSaysWhenTheDesktopCannotShowTheFolder)
{
    // The session bus is opened once, on first use: every case here shares this one.
    test::PrivateSessionBus bus(test::PrivateSessionBus::Activation::none);
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    test::ScopedEnvironment env;
    env.set("DBUS_SESSION_BUS_ADDRESS", bus.address.toStdString());
    env.set("PATH", dir.filePath("no-tools").toStdString());  // no xdg-open

    record();
    controller.show(recorder);
    recorder.stop();
    backend.lastEvents.finished();
    QCoreApplication::processEvents();
    ASSERT_EQ(controller.panel()->row(), RecordingPanel::Row::ready);
    ASSERT_TRUE(button("Reveal"));
    const QString notShown = QString::fromUtf8("Files could not show the folder “%1”.")
                                 .arg(QFileInfo(recorder.finishedURL()->toLocalFile()).absolutePath());

    // No file manager on the bus and no folder opener: the ready row names the folder.
    button("Reveal")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleText(2) == notShown; }, 10000)) << visibleText(2).toStdString();

    QDBusConnection peer = QDBusConnection::connectToBus(bus.address, QStringLiteral("file-manager"));
    FileManagerOnThisThread fileManager;
    ASSERT_TRUE(peer.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager));
    ASSERT_TRUE(peer.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    // A file manager that answers: it can only hear the call while this thread runs on, so its
    // answer is taken only when the caller does not sit waiting for it. The notice goes.
    button("Reveal")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleText(2) == "Recording ready"; }, 10000))
        << visibleText(2).toStdString();
    EXPECT_EQ(fileManager.heard, 1);

    // One that never answers is given up in time, and the folder opener is tried.
    fileManager.answers = false;
    button("Reveal")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleText(2) == notShown; }, 10000)) << visibleText(2).toStdString();
    EXPECT_EQ(fileManager.heard, 2);

    peer.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    peer.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
}

}  // namespace
}  // namespace sablewick
