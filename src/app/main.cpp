/*
 * Starts the program. It first settles whether this launch should run at all, then builds the
 * preferences, the application object and its two window sessions, wires the single-instance
 * events, and enters the event loop. The window factories hold references to pointers that are set
 * only after SablewickApp is constructed, so a window made before bridge and imageBridge exist
 * would get a null session.
 */
#include "app/AppLog.h"
#include "app/ImageWindowSession.h"
#include "app/SablewickApp.h"
#include "app/SablewickAppIcon.h"
#include "app/SablewickLifecycle.h"
#include "app/StudioSession.h"
#include "app/StudioWindowSession.h"
#include "components/StudioKit.h"
#include "document/CanvasStyle.h"
#include "mainwindow/MainWindow.h"
#include "media/PlaybackEngine.h"
#include "platform/system/NumericLocale.h"
#include "platform/system/PreferencesStore.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/StandardFolders.h"
#include "preferences/AppPreferences.h"
#include "screenshoteditor/ScreenshotEditorView.h"
#include "workspace/InspectorPages.h"
#include "workspace/TimelineViews.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

#include <cstdlib>

int main(int argc, char* argv[])
{
    sablewick::logToStandardError();
    QApplication app(argc, argv);
    sablewick::useCNumericLocale();
    QApplication::setApplicationName(QStringLiteral("Sablewick"));
    QApplication::setApplicationDisplayName(QStringLiteral("Sablewick"));
    QApplication::setDesktopFileName(QStringLiteral("sablewick"));
    QApplication::setWindowIcon(sablewick::sablewickApplicationIcon());

    // A second launch hands its files to the first and ends before it touches anything shared.
    const QStringList files = QApplication::arguments().mid(1);
    sablewick::SingleInstance instance;
    // A secondary launch has already handed its files over and exits with 0; an unresponsive first
    // instance ends this one with 1 after a warning.
    switch (instance.claim(files)) {
    case sablewick::SingleInstance::Role::secondary:
        return 0;
    case sablewick::SingleInstance::Role::unresponsive: {
        // Running beside it would share the recovery files and the system-wide keys.
        const QString& message = sablewick::SingleInstance::unresponsiveMessage;
        qCWarning(sablewick::lcApp).noquote() << message;
        QMessageBox::warning(nullptr, QApplication::applicationDisplayName(), message);
        return 1;
    }
    case sablewick::SingleInstance::Role::primary:
    // Primary and alone both run fully; the code here treats them the same.
    case sablewick::SingleInstance::Role::alone:
        break;
    }

    qCDebug(sablewick::lcApp) << "Started; recovery copies lie in" << sablewick::StandardFolders::recovery();
    sablewick::AppPreferences& preferences = sablewick::AppPreferences::shared();
    preferences.applyApplicationAppearance();
    sablewick::installStudioKit(preferences);

    sablewick::PlaybackEngine playback;
    sablewick::SablewickScenes scenes;
    sablewick::StudioWindowSession* windowSession = nullptr;
    // windowSession is captured by reference and assigned at the bridge below, so the factory sees
    // the bridge whenever it is called later.
    scenes.makeMainWindow = [&windowSession] {
        sablewick::StudioSession& session = *sablewick::SablewickLifecycle::session;
        return new sablewick::MainWindow(
            {&session.editor(), &session.preferences(), windowSession, nullptr, &sablewick::standardPreferences(),
             sablewick::withInspectorPages(sablewick::withPreviewAndTimeline({}, session.preferences()),
                                           {&sablewick::CanvasPresets::shared()})});
    };
    sablewick::ImageWindowSession* imageSession = nullptr;
    scenes.makeImageWindow = [&imageSession] {
        return new sablewick::ScreenshotEditorWindow(
            {imageSession, &sablewick::AppPreferences::shared(), &sablewick::CanvasPresets::shared()});
    };
    // The services factory refers to playback, which is declared earlier and so destroyed after
    // this object.
    sablewick::SablewickApp sablewick(
        scenes, [&playback] { return sablewick::standardSessionServices(playback); }, sablewick::standardPreferences());
    sablewick::StudioWindowSession bridge(sablewick, sablewick.session());
    windowSession = &bridge;
    sablewick::ImageWindowSession imageBridge(sablewick, sablewick.session());
    imageSession = &imageBridge;

    QObject::connect(&instance, &sablewick::SingleInstance::activated, &sablewick, &sablewick::SablewickApp::activate);
    // The instance lock is released so the relaunched process can claim it; if the relaunch fails,
    // this process claims it again, with no files.
    QObject::connect(&sablewick.session(), &sablewick::StudioSession::relaunchStarting, &instance,
                     &sablewick::SingleInstance::release);
    QObject::connect(&sablewick.session(), &sablewick::StudioSession::relaunchFailed, &instance,
                     [&instance] { instance.claim({}); });

    // Qt ends the process with exit() when the display goes away, from inside the event loop:
    // nothing below runs then, but this does, while the session still exists.
    std::atexit([] { sablewick::SablewickLifecycle::applicationWillExitAbruptly(); });
    // A logout, a shutdown or `kill` would otherwise end the process wherever it stands.
    sablewick.endOnTerminationSignals();
    sablewick.start();
    // Files from the command line are opened only after start, as URLs resolved against the
    // current directory.
    if (!files.isEmpty())
        sablewick.activate(sablewick::SingleInstance::fileUrls(files, QDir::currentPath()));
    return QApplication::exec();
}
