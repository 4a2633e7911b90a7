#include "screenshots/ScreenshotCapture.h"

#include "platform/system/AtomicFile.h"
#include "platform/system/MainThread.h"
#include "platform/system/Publish.h"
#include "platform/system/PoolTask.h"
#include "platform/system/RegularFile.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/TaskScheduler.h"
#include "platform/system/WorkerThread.h"
#include "platform/wayland/PortalScreenshot.h"
#include "platform/wayland/WaylandOutputs.h"
#include "screenshots/ScreenshotError.h"
#include "screenshots/ScreenshotRenderer.h"
#include "platform/system/MainThreadCheck.h"
#include "screenshots/ScreenshotsLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

#include <functional>

namespace sablewick {

namespace {

const QString kPermissionRefused = QStringLiteral(
    "Allow Sablewick under Settings → Privacy & Security → Screen & System Audio Recording, then reopen Sablewick.");
const QString kFailurePrefix = QStringLiteral("Could not capture screenshot: ");

QString modeStatus(ScreenshotCaptureMode mode)
{
    switch (mode) {
    case ScreenshotCaptureMode::area: return QStringLiteral("Select an area · Escape cancels");
    case ScreenshotCaptureMode::window: return QStringLiteral("Select a window · Escape cancels");
    case ScreenshotCaptureMode::display: return QStringLiteral("Capturing display…");
    }
    return {};
}

// A picture of a whole desktop of 16K by 16K pixels stays well below this.
constexpr qint64 kMaxPortalPicture = qint64(1) << 30;

// Why the picture could not be written, in words for the user; none when it was.
std::optional<QString> writePng(const QImage& image, const QString& path)
{
    const QByteArray png = ScreenshotRenderer::data(image, ScreenshotFormat::png, 0.92);
    const AtomicWriteResult written =
        writeFileAtomically(path.toStdString(), std::span<const char>(png.constData(), size_t(png.size())));
    if (!written)
        return QString::fromStdString(written.error) + QLatin1Char('.');
    return std::nullopt;
}

// What the user reads of whatever a capture's worker threw: a ScreenshotError's own sentence;
// anything else was not written for them, and goes to the log.
QString captureFailure(const std::exception_ptr& caught, ScreenshotError::Kind otherwise)
{
    try {
        std::rethrow_exception(caught);
    } catch (const ScreenshotError& error) {
        return error.description();
    } catch (...) {
        qCWarning(lcScreenshots) << "The capture's picture was lost:"
                                 << exceptionReason(caught, "an unknown failure").c_str();
    }
    return QString::fromUtf8(ScreenshotError::descriptionOf(otherwise));
}

// The part of a whole-desktop picture that one Wayland output shows (the main one when the output
// asked for is gone or none is asked for); the whole picture when the outputs cannot be read.
QImage displayPart(const QImage& desktop, std::optional<std::uint32_t> displayID)
{
    DisplayLayout layout;
    try {
        layout = WaylandOutputs::layout(WaylandOutputs::current());
    } catch (const WaylandError& e) {
        qCWarning(lcScreenshots) << "The outputs cannot be read; the whole desktop is kept:" << e.what();
        return desktop;
    }
    const DisplayInfo* display = displayID ? layout.find(*displayID) : nullptr;
    if (!display)
        display = layout.main();
    if (!display || layout.root.width() < 1)
        return desktop;
    // The picture is in pixels, the layout in logical units: one factor for a desktop at one scale.
    const double factor = double(desktop.width()) / layout.root.width();
    const QRect part = QRect(QPoint(qRound(display->geometry.x() * factor), qRound(display->geometry.y() * factor)),
                             QSize(qRound(display->geometry.width() * factor), qRound(display->geometry.height() * factor)))
                       & desktop.rect();
    return part.isEmpty() ? desktop : desktop.copy(part);
}

}  // namespace

std::string_view storedValue(ScreenshotCaptureMode mode)
{
    switch (mode) {
    case ScreenshotCaptureMode::area: return "Area";
    case ScreenshotCaptureMode::window: return "Window";
    case ScreenshotCaptureMode::display: return "Display";
    }
    return "Area";
}

QString title(ScreenshotCaptureMode mode)
{
    const std::string_view stored = storedValue(mode);
    return QString::fromLatin1(stored.data(), qsizetype(stored.size()));
}

QString installedSelectionProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(selectionProgramName));
}

ScreenshotCapture::ScreenshotCapture(ScreenshotCaptureServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    if (!m_services.scheduler) {
        m_ownScheduler = std::make_unique<QtTaskScheduler>();
        m_services.scheduler = m_ownScheduler.get();
    }
    if (!m_services.grabber)
        m_services.grabber = &x11ScreenshotGrabber();
    if (m_services.selectionProgram.isEmpty())
        m_services.selectionProgram = installedSelectionProgram();
    m_workers.setMaxThreadCount(1);
}

ScreenshotCapture::~ScreenshotCapture()
{
    cancel();
    // A selection program asked to end moments ago is still ours to reap.
    for (QProcess* process : findChildren<QProcess*>()) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
    m_workers.waitForDone();
}

DisplayLayout ScreenshotCapture::displays() const
{
    if (m_services.portal)
        return WaylandOutputs::layout(WaylandOutputs::current());
    return m_services.grabber->displays();
}

std::optional<QString> ScreenshotCapture::pointerAlwaysShown() const
{
    // The portal's Screenshot interface takes no word on the pointer; the desktop decides.
    if (m_services.portal)
        return QStringLiteral("This desktop\u2019s screenshots always include the pointer.");
    return std::nullopt;
}

QString ScreenshotCapture::fileName(const QDateTime& moment, const QString& uniqueHex)
{
    return QStringLiteral("Screenshot-") + moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH-mm-ss'Z'"))
           + QLatin1Char('-') + uniqueHex.left(4).toUpper() + QStringLiteral(".png");
}

void ScreenshotCapture::setStatus(const QString& status)
{
    publish(m_status, status, std::bind_front(&ScreenshotCapture::statusChanged, this));
}

void ScreenshotCapture::setError(std::optional<QString> error)
{
    if (error)
        qCWarning(lcScreenshots).noquote() << *error;
    publish(m_error, std::move(error), std::bind_front(&ScreenshotCapture::errorChanged, this));
}

void ScreenshotCapture::setCapturing(bool capturing)
{
    publish(m_isCapturing, capturing, std::bind_front(&ScreenshotCapture::isCapturingChanged, this));
}

void ScreenshotCapture::schedule(double seconds, std::function<void()> step)
{
    m_wait = m_services.scheduler->schedule(seconds, std::move(step));
}

void ScreenshotCapture::capture(const ScreenshotCaptureOptions& options,
                                std::function<void(const QString& path)> completion)
{
    if (m_isCapturing)
        return;
    setCapturing(true);
    setError(std::nullopt);
    ++m_generation;
    m_options = options;
    m_completion = std::move(completion);

    // Asked before any countdown, so that a refusal shows at once.
    if (!m_services.grabber->screenCaptureAllowed() && !m_services.grabber->requestScreenCapture()) {
        setError(kPermissionRefused);
        cleanUp();
        return;
    }
    countdown(options.delay);
}

void ScreenshotCapture::countdown(int remaining)
{
    if (remaining < 1) {
        begin();
        return;
    }
    setStatus(QStringLiteral("Screenshot in %1…").arg(remaining));
    schedule(1, [this, remaining] { countdown(remaining - 1); });
}

void ScreenshotCapture::begin()
{
    const QString folder = m_services.folder.isEmpty() ? StandardFolders::screenshots() : m_services.folder;
    if (!QDir().mkpath(folder)) {
        fail(QStringLiteral("The folder “%1” cannot be created.").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    m_path = QDir(folder).filePath(
        fileName(QDateTime::currentDateTimeUtc(), QUuid::createUuid().toString(QUuid::WithoutBraces)));
    setStatus(modeStatus(m_options.mode));
    // X11 cannot leave our windows out of the picture, so they go away first, for every mode.
    hideWindows();
    if (m_services.portal)
        schedule(hidePause, [this] { capturePortal(); });
    else if (m_options.mode == ScreenshotCaptureMode::display)
        schedule(hidePause, [this] { captureDisplay(); });
    else
        schedule(hidePause, [this] { runSelection(); });
}

void ScreenshotCapture::hideWindows()
{
    if (!m_services.windows)
        return;
    m_services.windows->hide();
    m_hidden = true;
}

void ScreenshotCapture::captureDisplay()
{
    const quint64 generation = m_generation;
    // The task reports its own failures; only a result that cannot be posted reaches the top.
    auto task = [this, generation, grabber = m_services.grabber, options = m_options, path = m_path] {
        std::optional<QString> failure;
        try {
            const DisplayLayout layout = grabber->displays();
            const DisplayInfo* display = options.displayID ? layout.find(*options.displayID) : nullptr;
            if (!display)
                display = layout.main();  // a display that has gone: the main one instead
            if (!display)
                throw ScreenshotError(ScreenshotError::Kind::noDisplay);
            // The display's own pixels; a display whose size cannot be told gives the whole
            // screen, never an empty picture.
            const QRect root(QPoint(0, 0), layout.root);
            QRect area = display->geometry & root;
            if (area.isEmpty())
                area = root;
            failure = writePng(grabber->grab(area, options.includeCursor), path);
        } catch (...) {
            failure = captureFailure(std::current_exception(), ScreenshotError::Kind::unreadableScreen);
        }
        postToMain(this, [this, generation, failure] { displayCaptured(generation, failure); });
    };
    startPoolTask(m_workers, "screenshot grab", std::move(task), workerFailed(generation));
}

void ScreenshotCapture::capturePortal()
{
    const quint64 generation = m_generation;
    const bool interactive = m_options.mode != ScreenshotCaptureMode::display;
    PortalScreenshot::take(interactive, this, [this, generation](PortalScreenshotResult result) {
        if (generation != m_generation || !m_isCapturing)
            return;  // cancelled meanwhile
        if (m_wait)
            m_wait->cancel();  // the desktop answered in time
        if (result.outcome == PortalResponse::Outcome::cancelled) {
            cleanUp();  // the user closed the desktop's dialog: no failure
            return;
        }
        if (result.outcome != PortalResponse::Outcome::success) {
            fail(result.error);
            return;
        }
        portalCaptured(generation, result.file);
    });
    const double patience = interactive ? 3 * m_services.portalPatience : m_services.portalPatience;
    schedule(patience, [this, generation, patience] {
        if (generation != m_generation || !m_isCapturing)
            return;
        const QString reason = QStringLiteral("The desktop did not answer within %1 seconds; its screenshot service "
                                              "may have stopped.")
                                   .arg(QString::number(patience, 'g', 3));
        fail(reason);  // which leaves the log its line
    });
}

// The portal leaves its picture where it likes; ours goes into the screenshots folder under our
// name, cut to the display asked for when the picture shows the whole desktop.
void ScreenshotCapture::portalCaptured(quint64 generation, const QString& file)
{
    const bool wholeDesktop = m_options.mode == ScreenshotCaptureMode::display;
    // The task reports its own failures; only a result that cannot be posted reaches the top.
    auto task = [this, generation, file, wholeDesktop, displayID = m_options.displayID, path = m_path] {
        std::optional<QString> failure;
        try {
            QImage image;
            if (!image.loadFromData(readRegularFile(file, kMaxPortalPicture)))
                failure = QStringLiteral("The desktop portal's picture cannot be read.");
            else
                failure = writePng(wholeDesktop ? displayPart(image, displayID) : image, path);
        } catch (...) {
            failure = captureFailure(std::current_exception(), ScreenshotError::Kind::unreadableScreen);
        }
        postToMain(this, [this, generation, failure] { displayCaptured(generation, failure); });
    };
    startPoolTask(m_workers, "screenshot cut", std::move(task), workerFailed(generation));
}

// A task that could not even report ends the capture all the same, rather than leave it running.
std::function<void(const std::string&)> ScreenshotCapture::workerFailed(quint64 generation)
{
    return [this, generation](const std::string& reason) {
        logWorkerFailure(reason);
        const QString failure =
            QString::fromUtf8(ScreenshotError::descriptionOf(ScreenshotError::Kind::unreadableScreen));
        postToMain(this, [this, generation, failure] { displayCaptured(generation, failure); });
    };
}

void ScreenshotCapture::displayCaptured(quint64 generation, std::optional<QString> failure)
{
    expectMainThread();
    if (generation != m_generation || !m_isCapturing)
        return;  // cancelled meanwhile
    if (failure) {
        fail(*failure);
        return;
    }
    succeed();
}

// The windows come back before the completion opens the file, without taking the focus from
// where the user left it.
void ScreenshotCapture::succeed()
{
    if (m_hidden) {
        m_services.windows->show(false);
        m_hidden = false;
    }
    if (m_completion)
        m_completion(m_path);
    cleanUp();
}

void ScreenshotCapture::runSelection()
{
    auto* process = new QProcess(this);
    m_process = process;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        if (process == m_process)
            selectionEnded(exitCode, status);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (process == m_process && error == QProcess::FailedToStart)
            fail(QStringLiteral("The selection program could not be started: %1.").arg(process->errorString()));
    });
    const QString modeFlag = m_options.mode == ScreenshotCaptureMode::area ? QStringLiteral("-s") : QStringLiteral("-w");
    process->start(m_services.selectionProgram,
                   {QStringLiteral("-i"), modeFlag, QStringLiteral("-x"), QStringLiteral("-t"), QStringLiteral("png"),
                    m_path});
}

void ScreenshotCapture::selectionEnded(int exitCode, QProcess::ExitStatus status)
{
    if (status == QProcess::NormalExit && exitCode == 0 && QFileInfo(m_path).isFile()) {
        succeed();
        return;
    }
    const QString unexpectedEnd = QStringLiteral("The selection program ended unexpectedly.");
    if (status == QProcess::CrashExit) {
        // Killed by a signal: what it left on its error output is a crash report, not a reason.
        setError(kFailurePrefix + unexpectedEnd);
    } else {
        const QString text = QString::fromUtf8(m_process->readAllStandardError()).trimmed();
        if (!text.isEmpty())
            setError(kFailurePrefix + text);
        else if (exitCode != 0 && exitCode != 1)
            // Not its own way of ending: a crash reported by a shell or a sanitizer, never Escape.
            setError(kFailurePrefix + unexpectedEnd);
    }
    // Exit 1 (or 0 without a file) and nothing on its error output: the user pressed Escape,
    // which is no failure.
    cleanUp();
}

void ScreenshotCapture::fail(const QString& reason)
{
    setError(kFailurePrefix + reason);
    cleanUp();
}

void ScreenshotCapture::cancel()
{
    if (!m_isCapturing)
        return;
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->terminate();
    cleanUp();
}

void ScreenshotCapture::cleanUp()
{
    ++m_generation;
    if (m_wait)
        m_wait->cancel();
    m_wait.reset();
    if (m_process) {
        QProcess* process = m_process;
        m_process = nullptr;
        process->disconnect(this);
        // Reaped when it ends; a program that ignores the request to end is killed.
        if (process->state() != QProcess::NotRunning) {
            connect(process, &QProcess::finished, process, &QObject::deleteLater);
            QTimer::singleShot(2000, process, [process] { process->kill(); });
        } else {
            process->deleteLater();
        }
    }
    m_completion = nullptr;
    setCapturing(false);
    setStatus(QString());
    if (m_hidden) {
        m_hidden = false;
        m_services.windows->show(true);
    }
}

}  // namespace sablewick
