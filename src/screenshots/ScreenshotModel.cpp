#include "screenshots/ScreenshotModel.h"

#include "document/DocumentError.h"
#include "document/DocumentFile.h"
#include "document/RecoveryCopy.h"
#include "platform/system/AtomicFile.h"
#include "platform/system/MainThread.h"
#include "platform/system/MainThreadCheck.h"
#include "platform/system/Publish.h"
#include "platform/system/PoolTask.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/TaskScheduler.h"
#include "platform/system/WorkerThread.h"
#include "rendering/Compositor.h"
#include "rendering/ExportJob.h"
#include "rendering/ExporterError.h"
#include "screenshots/ImageOpenWorkers.h"
#include "screenshots/ScreenshotError.h"
#include "screenshots/ScreenshotsLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace sablewick {

namespace {

const QString kSourceProtected = QStringLiteral("Choose a different filename to keep the original image editable.");
const QString kBackupFailed =
    QStringLiteral("Could not back up the screenshot edit. Save the project to keep your changes.");

QString localPath(const QUrl& url) { return url.isLocalFile() ? url.toLocalFile() : QString(); }

// A path with "." and ".." folded and made absolute, for comparing names without touching the disk.
QString cleanAbsolute(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool sameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (cleanAbsolute(a) == cleanAbsolute(b))
        return true;
    struct stat first {}, second {};
    // stat follows links, so a symbolic link and another hard link of the same file both match.
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
           && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

// What a freshly opened image's canvas is, for a source of this size.
EditSettings freshSettings(std::optional<double> width, std::optional<double> height)
{
    EditSettings settings;
    settings.aspect = AspectRatio::auto_;
    settings.sourceAspectWidth = width;
    settings.sourceAspectHeight = height;
    return settings;
}

// Whether a recovery copy holds anything a user made: one that reads as a fresh image's has
// nothing to lose.
bool holdsEdit(const ScreenshotProject& copy)
{
    return !copy.annotations.empty()
        || !(copy.settings == freshSettings(copy.settings.sourceAspectWidth, copy.settings.sourceAspectHeight));
}

}  // namespace

ScreenshotModel::ScreenshotModel(ScreenshotModelServices services, QObject* parent)
    : QObject(parent)
    , m_ownScheduler(services.scheduler ? nullptr : std::make_unique<QtTaskScheduler>())
    , m_services(services)
    , m_history(scheduler(), coalesceDelay, undoDepthLimit,
                {
                    [this] { return currentEdit(); },
                    [this](const Edit& edit) {
                        publish(m_settings, edit.settings, std::bind_front(&ScreenshotModel::settingsChanged, this));
                        publish(m_annotations, edit.annotations,
                                std::bind_front(&ScreenshotModel::annotationsChanged, this));
                        publish(m_draft, std::optional<ScreenshotAnnotation>(),
                                std::bind_front(&ScreenshotModel::draftChanged, this));
                    },
                    [this] { publishHistory(); },
                    [this] { backUp(); },
                })
    , m_previewCanvas(std::make_shared<ScreenshotRenderer::CanvasCache>())
{
    if (!m_services.clipboard)
        m_services.clipboard = &systemImageClipboard();
    m_workers.setMaxThreadCount(2);
    m_recoveryAvailable = takeStockOfRecovery();
}

ScreenshotModel::~ScreenshotModel()
{
    if (m_job)
        m_job->cancel();
    // An open still running is not waited for: it ends at its next check of the cancel, on its
    // own, and its result finds no model to deliver to.
    if (m_opening)
        m_opening->cancel();
    m_workers.waitForDone();
}

TaskScheduler& ScreenshotModel::scheduler() const
{
    return m_services.scheduler ? *m_services.scheduler : *m_ownScheduler;
}

QString ScreenshotModel::recoveryPath()
{
    return QDir(StandardFolders::recovery()).filePath(QString::fromLatin1(ScreenshotProjectFile::recoveryName));
}

// An edit left by an earlier run (a crash, a kill) stays until the user takes it back or lets it
// go. One that cannot be read is no less the user's: it is set aside rather than left for the next
// copy to replace, and one that cannot even be moved waits like an edit.
bool ScreenshotModel::takeStockOfRecovery()
{
    const QString path = recoveryPath();
    if (!QFileInfo::exists(path))
        return false;
    try {
        return holdsEdit(ScreenshotProjectFile::read(path));
    } catch (const std::exception& e) {
        const RecoveryCopy::SetAside aside = RecoveryCopy::setAside(path, e.what(), QStringLiteral("image edit"));
        setNotice(aside.notice);
        return !aside.moved;
    }
}

QSize ScreenshotModel::sourceSize() const
{
    return m_source.isNull() ? QSize(1, 1) : m_source.size();
}

// ---- published state ------------------------------------------------------------------------------

// An assignment of what is already there is no change: nothing is announced, recorded or rendered.
void ScreenshotModel::setSettings(const EditSettings& settings)
{
    if (publish(m_settings, settings, std::bind_front(&ScreenshotModel::settingsChanged, this)))
        changed();
}

void ScreenshotModel::setAnnotations(std::vector<ScreenshotAnnotation> annotations)
{
    if (publish(m_annotations, std::move(annotations), std::bind_front(&ScreenshotModel::annotationsChanged, this)))
        changed();
}

void ScreenshotModel::setDraft(std::optional<ScreenshotAnnotation> draft)
{
    if (publish(m_draft, std::move(draft), std::bind_front(&ScreenshotModel::draftChanged, this)))
        schedulePreview();
}

void ScreenshotModel::setNotice(std::optional<QString> notice)
{
    publish(m_notice, std::move(notice), std::bind_front(&ScreenshotModel::noticeChanged, this));
}

void ScreenshotModel::fail(const QString& notice, const QString& reason)
{
    if (reason.isEmpty())
        qCWarning(lcScreenshots).noquote() << notice;
    else
        qCWarning(lcScreenshots).noquote() << notice << "(" + reason + ")";
    setNotice(notice);
}

void ScreenshotModel::assignProjectURL(std::optional<QUrl> url)
{
    publish(m_projectURL, std::move(url), std::bind_front(&ScreenshotModel::projectURLChanged, this));
}

void ScreenshotModel::setRecoveryAvailable(bool available)
{
    publish(m_recoveryAvailable, available, std::bind_front(&ScreenshotModel::recoveryAvailableChanged, this));
}

void ScreenshotModel::setExporting(bool exporting)
{
    publish(m_isExporting, exporting, std::bind_front(&ScreenshotModel::isExportingChanged, this));
}

void ScreenshotModel::publishHistory()
{
    publish(m_canUndo, m_history.canUndo(), std::bind_front(&ScreenshotModel::canUndoChanged, this));
    publish(m_canRedo, m_history.canRedo(), std::bind_front(&ScreenshotModel::canRedoChanged, this));
    publish(m_hasUnsavedEdits, m_history.hasUnsavedChanges(),
            std::bind_front(&ScreenshotModel::hasUnsavedEditsChanged, this));
}

// ---- history --------------------------------------------------------------------------------------

void ScreenshotModel::changed()
{
    if (!m_history.isTracking())
        return;
    m_history.note();
    schedulePreview();
    // The step waits for a pause; the recovery copy does not wait longer than its interval.
    if (!m_recoveryTask || !m_recoveryTask->isPending())
        m_recoveryTask = scheduler().schedule(recoveryInterval, [this] { backUp(); });
}

void ScreenshotModel::flushEdits()
{
    const bool pending = m_history.hasPendingChange();
    const bool couldUndo = m_history.canUndo();
    m_history.commit();
    if (pending || couldUndo != m_history.canUndo())
        backUp();
}

void ScreenshotModel::undo()
{
    flushEdits();
    if (m_history.undo()) {
        schedulePreview();
        backUp();
    }
}

void ScreenshotModel::redo()
{
    flushEdits();
    if (m_history.redo()) {
        schedulePreview();
        backUp();
    }
}

void ScreenshotModel::resetHistory(bool saved) { m_history.reset(saved); }

// ---- opening --------------------------------------------------------------------------------------

ScreenshotModel::OpenCompletion ScreenshotModel::cancelOpening()
{
    if (!m_opening)
        return {};
    m_opening->cancel();
    m_opening.reset();
    ++m_openGeneration;
    return std::exchange(m_openDone, nullptr);
}

bool ScreenshotModel::open(const QUrl& imageURL, OpenCompletion done)
{
    return startOpening(imageURL, false, std::move(done));
}

bool ScreenshotModel::openProject(const QUrl& projectURL, OpenCompletion done)
{
    return startOpening(projectURL, true, std::move(done));
}

QString ScreenshotModel::openFailure(bool isProject, const QString& reason)
{
    return (isProject ? QStringLiteral("Could not open screenshot project: ")
                      : QStringLiteral("Could not open image: "))
        + reason;
}

bool ScreenshotModel::startOpening(const QUrl& url, bool isProject, OpenCompletion done)
{
    // Told after this open is under way, so that it can see it was superseded (isOpening()).
    const OpenCompletion superseded = cancelOpening();
    if (!url.isLocalFile()) {
        const auto kind = isProject ? ScreenshotError::Kind::invalidProject : ScreenshotError::Kind::invalidImage;
        fail(openFailure(isProject, ScreenshotError(kind).description()));
        if (superseded)
            superseded(false);
        if (done)
            done(false);
        return false;
    }
    auto job = std::make_shared<ExportJob>();
    m_opening = job;
    m_openDone = std::move(done);
    const quint64 generation = ++m_openGeneration;
    // Reading and decoding a large or hostile file takes long: never on the thread of the windows.
    // The model may go meanwhile, which the pointer, taken here, tells the worker.
    const QPointer<ScreenshotModel> self(this);
    auto open = [self, job, generation, url, isProject] {
        Opened opened{.url = url, .isProject = isProject};
        std::optional<QString> failure;
        try {
            if (isProject) {
                opened.project = ScreenshotProjectFile::read(url.toLocalFile());
                opened.sourceURL = opened.project->sourceURL;
            } else {
                opened.sourceURL = url;
            }
            opened.image = ScreenshotRenderer::load(localPath(opened.sourceURL), job.get());
        } catch (const DocumentError& error) {
            failure = QString::fromUtf8(error.what());
        } catch (const ScreenshotError& error) {
            failure = error.description();
        } catch (const ExporterFailure&) {
            return;  // cancelled: a newer open or the model's end has taken over
        } catch (...) {
            // Words not written for the user: the log keeps them, the user reads the kind's.
            qCWarning(lcScreenshots) << "Reading" << url << "failed:"
                                     << exceptionReason(std::current_exception(), "an unknown failure").c_str();
            failure = ScreenshotError(ScreenshotError::Kind::invalidImage).description();
        }
        postToMain(self, [self, generation, opened = std::move(opened), failure = std::move(failure)] {
            self->finishOpening(generation, opened, failure);
        });
    };
    const auto failed = [self, generation, url, isProject](const std::string& reason) {
        qCWarning(lcScreenshots) << "Reading" << url << "stopped:" << reason.c_str();
        postToMain(
            self,
            [self, generation, opened = Opened{.url = url, .isProject = isProject},
             failure = std::optional<QString>(ScreenshotError(ScreenshotError::Kind::invalidImage).description())] {
                self->finishOpening(generation, opened, failure);
            });
    };
    ImageOpenWorkers::start(job, std::move(open), failed);
    if (superseded)
        superseded(false);
    return true;
}

void ScreenshotModel::finishOpening(quint64 generation, const Opened& opened, const std::optional<QString>& failure)
{
    expectMainThread();
    if (generation != m_openGeneration || !m_opening)
        return;
    m_opening.reset();
    const OpenCompletion done = std::exchange(m_openDone, nullptr);
    if (failure) {
        fail(openFailure(opened.isProject, *failure));
    } else {
        replaceEdit(opened);
    }
    if (done)
        done(!failure);
}

void ScreenshotModel::replaceEdit(const Opened& opened)
{
    m_history.suspend();
    m_preview = QImage();
    emit previewChanged();
    m_sourceURL = opened.sourceURL;
    m_source = opened.image;
    emit sourceChanged();
    // A project's stored aspect, crop and style stay; only the source's own size is refreshed.
    EditSettings settings = opened.project ? opened.project->settings : freshSettings({}, {});
    settings.sourceAspectWidth = m_source.width();
    settings.sourceAspectHeight = m_source.height();
    publish(m_settings, std::move(settings), std::bind_front(&ScreenshotModel::settingsChanged, this));
    publish(m_annotations, opened.project ? opened.project->annotations : std::vector<ScreenshotAnnotation>(),
            std::bind_front(&ScreenshotModel::annotationsChanged, this));
    publish(m_draft, std::optional<ScreenshotAnnotation>(), std::bind_front(&ScreenshotModel::draftChanged, this));

    if (!opened.project) {
        assignProjectURL(std::nullopt);
        resetHistory(false);
    } else if (sameFile(localPath(opened.url), recoveryPath())) {
        // The restored edit belongs to its project, if it had one, but is not saved there yet.
        assignProjectURL(opened.project->savedProjectURL);
        resetHistory(false);
        // Taken back: from now on the copy follows this edit.
        setRecoveryAvailable(false);
    } else {
        assignProjectURL(opened.url);
        resetHistory(true);
    }
    schedulePreview();
    // Cleared before the backup, so that a backup that fails stays on screen.
    setNotice(std::nullopt);
    saveRecovery();
}

// ---- files ----------------------------------------------------------------------------------------

ScreenshotProject ScreenshotModel::projectOf(std::optional<QUrl> savedProjectURL) const
{
    ScreenshotProject project;
    project.sourceURL = m_sourceURL.value_or(QUrl());
    project.settings = m_settings;
    project.annotations = m_annotations;
    project.savedProjectURL = std::move(savedProjectURL);
    return project;
}

namespace {

void writeRecoveryCopy(const QString& path, const ScreenshotProject& project)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw DocumentError(DocumentError::Kind::io, "The recovery folder cannot be made.");
    ScreenshotProjectFile::writeRecovery(path, project);
}

}  // namespace

void ScreenshotModel::saveRecovery()
{
    if (m_recoveryTask)
        m_recoveryTask->cancel();
    if (!m_sourceURL)
        return;
    const ScreenshotProject project = projectOf(m_projectURL);
    if (const std::optional<std::string> failure =
            m_recoveryWriter.writeNow([&project] { writeRecoveryCopy(recoveryPath(), project); }))
        fail(kBackupFailed, QString::fromStdString(*failure));
}

// A copy of thousands of marks takes long to encode and write; the edit goes on meanwhile, and the
// copy written is the edit as it stood when it was asked for.
void ScreenshotModel::backUp()
{
    if (m_recoveryTask)
        m_recoveryTask->cancel();
    if (!m_sourceURL)
        return;
    QPointer<ScreenshotModel> self(this);
    m_recoveryWriter.write([path = recoveryPath(), project = projectOf(m_projectURL)] { writeRecoveryCopy(path, project); },
                           [self](const std::optional<std::string>& failure) {
                               if (self && failure)
                                   self->fail(kBackupFailed, QString::fromStdString(*failure));
                           });
}

void ScreenshotModel::finishBackups()
{
    m_recoveryWriter.finish();
}

bool ScreenshotModel::saveProject(const QUrl& url)
{
    if (!m_sourceURL)
        return false;
    flushEdits();
    if (refersToSource(url)) {
        fail(kSourceProtected);
        return false;
    }
    try {
        const QString path = localPath(url);
        if (path.isEmpty())
            throw DocumentError(DocumentError::Kind::io, "Projects can only be saved to local files.");
        ScreenshotProjectFile::writeProject(path, projectOf(std::nullopt));
    } catch (const DocumentError& error) {
        fail(QString::fromUtf8(error.what()));
        return false;
    }
    assignProjectURL(url);
    m_history.markSaved();
    saveRecovery();
    setNotice(QStringLiteral("Screenshot project saved"));
    return true;
}

bool ScreenshotModel::saveProjectWithPanel(bool forceNewName)
{
    if (m_projectURL && !forceNewName)
        return saveProject(*m_projectURL);
    if (!m_services.dialogs)
        return false;
    const QFileInfo known(m_projectURL ? localPath(*m_projectURL) : QString());
    const QString name = m_projectURL ? known.fileName() : QString::fromLatin1(ScreenshotProjectFile::proposedName);
    const QString folder = m_projectURL ? known.absolutePath() : QString();
    const std::optional<QString> chosen = m_services.dialogs->chooseProjectPath(name, folder);
    if (!chosen || chosen->isEmpty())
        return false;
    return saveProject(QUrl::fromLocalFile(
        DocumentFile::withExtension(*chosen, QString::fromLatin1(ScreenshotProjectFile::extension))));
}

bool ScreenshotModel::confirmReplacing(OpenCompletion restored)
{
    if (m_recoveryAvailable) {
        if (!m_services.dialogs)
            return false;
        switch (m_services.dialogs->confirmReplacingRecovery()) {
        case ScreenshotDialogs::RecoveryChoice::restore:
            openProject(QUrl::fromLocalFile(recoveryPath()), std::move(restored));
            return false;
        case ScreenshotDialogs::RecoveryChoice::discard:
            // Gone for good, so that no later launch offers what the user let go.
            QFile::remove(recoveryPath());
            setRecoveryAvailable(false);
            break;
        case ScreenshotDialogs::RecoveryChoice::cancel:
            return false;
        }
    }
    if (!hasUnsavedEdits())
        return true;
    if (!m_services.dialogs)
        return false;
    switch (m_services.dialogs->confirmReplacing()) {
    case ScreenshotDialogs::ReplaceChoice::save: return saveProjectWithPanel(false);
    case ScreenshotDialogs::ReplaceChoice::discard: return true;
    case ScreenshotDialogs::ReplaceChoice::cancel: return false;
    }
    return false;
}

bool ScreenshotModel::refersToSource(const QUrl& target) const
{
    return m_sourceURL && sameFile(localPath(target), localPath(*m_sourceURL));
}

// ---- preview --------------------------------------------------------------------------------------

QSize ScreenshotModel::previewSize(QSize source, const EditSettings& settings, QSize bounds)
{
    const QSize full = ScreenshotRenderer::outputSize(source, settings, 1);
    double f = std::min(double(previewLongSide) / std::max(full.width(), full.height()), 1.0);
    if (!bounds.isEmpty())
        f = std::min({f, double(bounds.width()) / full.width(), double(bounds.height()) / full.height()});
    return {std::max(int(std::lround(full.width() * f)), 1), std::max(int(std::lround(full.height() * f)), 1)};
}

void ScreenshotModel::setPreviewBounds(QSize pixels)
{
    if (pixels.isEmpty())
        pixels = QSize();
    if (pixels == m_previewBounds)
        return;
    const QSize before = previewSize(sourceSize(), m_settings, m_previewBounds);
    m_previewBounds = pixels;
    // Bounds beyond what the preview reaches anyway leave it as it is.
    if (previewSize(sourceSize(), m_settings, m_previewBounds) != before)
        schedulePreview();
}

void ScreenshotModel::schedulePreview()
{
    ++m_previewRevision;
    if (m_previewRunning || m_source.isNull())
        return;
    m_previewRunning = true;
    runPreview();
}

void ScreenshotModel::runPreview()
{
    if (m_source.isNull()) {
        // Every way out of the loop clears it, or later requests would wait for it forever.
        m_previewRunning = false;
        emit previewSettled();
        return;
    }
    const quint64 revision = m_previewRevision;
    m_previewStarted.start();
    std::vector<ScreenshotAnnotation> marks = m_annotations;
    if (m_draft)
        marks.push_back(*m_draft);  // drawn last, on top
    const QSize size = previewSize(sourceSize(), m_settings, m_previewBounds);
    // The task reports its own failures; only a result that cannot be posted reaches the top.
    auto task = [this, revision, url = m_sourceURL, source = m_source, settings = m_settings,
                       marks = std::move(marks), size, canvas = m_previewCanvas] {
        QImage image;
        try {
            image = ScreenshotRenderer::render(source, settings, marks, size, nullptr, canvas.get());
        } catch (...) {
            // A failed preview leaves the previous one in place.
            qCWarning(lcScreenshots) << "The preview could not be drawn:"
                                     << exceptionReason(std::current_exception(), "an unknown failure").c_str();
        }
        postToMain(this, [this, revision, url, image] { previewRendered(revision, url, image); });
    };
    startPoolTask(m_workers, "image preview", std::move(task), logWorkerFailure);
}

void ScreenshotModel::previewRendered(quint64 revision, std::optional<QUrl> url, QImage image)
{
    expectMainThread();
    // A render of an image that has since been replaced is dropped.
    if (url == m_sourceURL && !image.isNull()) {
        m_preview = std::move(image);
        emit previewChanged();
    }
    if (revision != m_previewRevision) {
        // The pause runs from the start of the render that just ended, so that renders following
        // a drag come one a frame rather than one a frame plus a render.
        const qint64 waited = m_previewStarted.elapsed();
        const auto pause = std::chrono::milliseconds(std::max<qint64>(qint64(previewPause * 1000) - waited, 0));
        QTimer::singleShot(pause, this, [this] { runPreview(); });
        return;
    }
    m_previewRunning = false;
    emit previewSettled();
}

std::optional<QPointF> ScreenshotModel::sourcePoint(QPointF viewPoint, QSizeF canvasSize, bool clamp) const
{
    const QSize size = sourceSize();
    const Compositor::Layout L = Compositor::layout(LayoutRect{0, 0, double(size.width()), double(size.height())},
                                                    canvasSize, m_settings, {}, 0, {});
    const LayoutRect& content = L.contentRect;
    if (!(content.width > 0) || !(content.height > 0))
        return std::nullopt;
    double qx = viewPoint.x(), qy = canvasSize.height() - viewPoint.y();
    if (clamp) {
        qx = std::clamp(qx, content.minX(), content.maxX());
        qy = std::clamp(qy, content.minY(), content.maxY());
    } else if (!(qx >= content.minX() && qx < content.maxX() && qy >= content.minY() && qy < content.maxY())) {
        return std::nullopt;
    }
    const double u = (L.crop.minX() + (qx - content.minX()) / content.width * L.crop.width) / size.width();
    const double v = 1 - (L.crop.minY() + (qy - content.minY()) / content.height * L.crop.height) / size.height();
    if (!std::isfinite(u) || !std::isfinite(v))
        return std::nullopt;
    return QPointF(u, v);
}

void ScreenshotModel::crop(QPointF from, QPointF to)
{
    const QSize size = sourceSize();
    if (!(std::abs(to.x() - from.x()) >= 2.0 / size.width()) || !(std::abs(to.y() - from.y()) >= 2.0 / size.height()))
        return;
    flushEdits();
    EditSettings cropped = m_settings;
    cropped.cropLeft = std::min(from.x(), to.x());
    cropped.cropRight = 1 - std::max(from.x(), to.x());
    cropped.cropTop = std::min(from.y(), to.y());
    cropped.cropBottom = 1 - std::max(from.y(), to.y());
    setSettings(cropped);
    flushEdits();
}

// ---- export ---------------------------------------------------------------------------------------

void ScreenshotModel::exportImage(std::optional<QUrl> target, ScreenshotFormat format, double quality, double scale,
                                  bool copy)
{
    // Nowhere to write and nothing to copy: there is nothing to do, and nothing to say.
    if (m_source.isNull() || m_isExporting || (!target && !copy))
        return;
    if (target && refersToSource(*target)) {
        fail(kSourceProtected);
        return;
    }
    const QSize size = ScreenshotRenderer::outputSize(sourceSize(), m_settings, scale);
    auto job = std::make_shared<ExportJob>();
    m_job = job;
    setExporting(true);
    setNotice(std::nullopt);
    ExportTask exported{job, copy ? std::nullopt : std::optional<QString>(target ? localPath(*target) : QString()),
                        m_sourceURL ? localPath(*m_sourceURL) : QString()};
    // The task reports its own failures; only a result that cannot be posted reaches the top.
    auto task = [this, exported = std::move(exported), format, quality, size, source = m_source,
                 settings = m_settings, marks = m_annotations] {
        const ExportResult result = exported.run([&] {
            const QImage picture = ScreenshotRenderer::render(source, settings, marks, size, exported.job.get());
            return ScreenshotRenderer::data(picture, format, quality);
        });
        postToMain(this, [this, job = exported.job, result] { finishExport(job, result); });
    };
    // A task that could not even report ends the export all the same, rather than leave the
    // window waiting for it.
    const auto failed = [this, job](const std::string& reason) {
        logWorkerFailure(reason);
        const ExportResult result{
            QString::fromUtf8(ScreenshotError::descriptionOf(ScreenshotError::Kind::encodeFailed)), std::nullopt, true};
        postToMain(this, [this, job, result] { finishExport(job, result); });
    };
    startPoolTask(m_workers, "image export", std::move(task), failed);
}

// On the export's worker: a large picture on a slow or network disk takes long to write, which
// the window must not wait for.
ScreenshotModel::ExportResult
ScreenshotModel::ExportTask::run(const std::function<QByteArray()>& encode) const
{
    const auto failed = [](QString notice, QString reason = {}) {
        return ExportResult{std::move(notice), std::nullopt, true, std::move(reason)};
    };
    const QString encodeFailed = QString::fromUtf8(ScreenshotError::descriptionOf(ScreenshotError::Kind::encodeFailed));
    try {
        QByteArray bytes = encode();
        if (!path)
            return {std::nullopt, std::move(bytes)};
        // A cancel that comes once the file is written is too late: the file is there, and said so.
        if (job->isCancelled())
            return {};
        // Checked again: the original may have been linked to the target while the render ran.
        if (sameFile(*path, sourcePath))
            return failed(kSourceProtected);
        if (path->isEmpty())
            return failed(encodeFailed, QStringLiteral("no file to write to"));
        if (const AtomicWriteResult written =
                writeFileAtomically(path->toStdString(), std::span<const char>(bytes.constData(), size_t(bytes.size())));
            !written)
            return failed(QString::fromStdString(written.error));
        return {QStringLiteral("Saved ") + QFileInfo(*path).fileName(), std::nullopt};
    } catch (const ExporterFailure& failure) {
        if (job->isCancelled())
            return {};
        return failed(failure.description());
    } catch (const ScreenshotError& failure) {
        return failed(failure.description());
    } catch (...) {
        return failed(encodeFailed,
                      QString::fromStdString(exceptionReason(std::current_exception(), "an unknown failure")));
    }
}

void ScreenshotModel::finishExport(const std::shared_ptr<ExportJob>& job, const ExportResult& result)
{
    expectMainThread();
    if (result.copied && !job->isCancelled()) {
        m_services.clipboard->putPng(*result.copied);
        setNotice(QStringLiteral("Image copied"));
    } else if (result.failed) {
        fail(*result.notice, result.reason);
    } else {
        setNotice(result.notice.value_or(QStringLiteral("Image export cancelled")));
    }
    setExporting(false);
    if (m_job == job)
        m_job.reset();
    emit exportFinished();
}

void ScreenshotModel::cancelExport()
{
    if (m_job)
        m_job->cancel();
}

}  // namespace sablewick
