// A program of its own: what it checks is what happens as the application object is destroyed,
// which a test program cannot do to its own. Opens a movie whose thumbnails take long to read,
// and with "export" also starts an export that runs until it is cancelled, then destroys the
// application object, the model either already gone or still alive ("keep-model"). Exits 0 when
// no worker of the model was still running once the application object had gone. With
// "leftovers" it starts instead the launch's removal of what ended exports left, over a folder of
// many, and checks that its thread has gone with the application object. With "flush" it
// cancels a movie's finish while its encoder flushes, and checks the same of the flush, under a
// bound of its own that no busy machine outlasts: the quit's own bound lets go of a flush that a
// disk holds up, which the quit's own test shows with work that ends when told.
#include "EditorTestSupport.h"
#include "support/ThreadNames.h"

#include "editor/EditorExport.h"
#include "media/MediaError.h"
#include "media/MovieWriter.h"
#include "platform/system/PreferencesStore.h"
#include "platform/system/QuitWork.h"
#include "rendering/ExportJob.h"
#include "rendering/ExporterTemporaries.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

namespace sablewick::test {
namespace {

// Far past what the flush takes on the busiest machine, and within the test's wait for the probe.
constexpr std::chrono::minutes kFlushBound(2);

std::atomic<int> running{0};
std::atomic<bool> started{false};

// Counts the workers inside our code; what they do is what the real ones do: scale pictures.
struct Busy {
    Busy() { ++running; }
    ~Busy() { --running; }
};

class SlowReader final : public ThumbnailReader {
public:
    QImage frameAt(double, QSize maxSize) override
    {
        const Busy busy;
        started = true;
        QThread::msleep(150);  // a long decode, the state in which the application ended
        QImage frame(1280, 720, QImage::Format_RGB32);
        frame.fill(Qt::darkCyan);
        return frame.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
};

class SlowInspector final : public MovieInspector {
public:
    bool inspect(const QString&, MovieMetadata* metadata, QString*) override
    {
        metadata->duration = 2;
        metadata->videoTracks = 1;
        metadata->displaySize = QSizeF(1280, 720);
        return true;
    }
    std::unique_ptr<ThumbnailReader> openThumbnails(const QString&) override { return std::make_unique<SlowReader>(); }
};

std::atomic<bool> letGo{false};

// Every message goes on to stderr; the quit's warning that it let work go is noted too.
void noteMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("left to the end of the process")))
        letGo = true;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// Whether no thread named `name` is left once the quit has returned, having let nothing go. A pool's thread whose run
// has ended, and which its pool has waited for, still exits by itself a moment later (Qt's pool
// threads are never joined): that one vanishes at once, while a thread the quit let go runs on.
bool threadGone(const QByteArray& name)
{
    if (letGo)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (threadRunsNamed(name)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

int runLeftoverRemoval(QApplication* application)
{
    QTemporaryDir cache, exports;
    ::setenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()).constData(), 1);
    // A process that has ended: the leftovers are named after it.
    QProcess ended;
    ended.start(QStringLiteral("cat"), {});
    if (!ended.waitForStarted(10000))
        return 2;
    const qint64 endedId = ended.processId();
    ended.closeWriteChannel();
    if (!ended.waitForFinished(10000))
        return 2;
    // Enough that removing them takes a while: the application object goes meanwhile.
    const QString prefix = ExporterTemporaries::moviePrefix + ExporterTemporaries::computer() + QLatin1Char('-')
        + QString::number(endedId) + QLatin1Char('-');
    constexpr int leftovers = 30000;
    for (int i = 0; i < leftovers; ++i) {
        QFile file(QDir(exports.path()).filePath(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                                                 + QStringLiteral(".mp4")));
        if (!file.open(QIODevice::WriteOnly))
            return 2;
    }
    MemoryPreferencesStore defaults;
    defaults.setValue(QStringLiteral("recentExportFolders"), QVariantList{exports.path()});
    EditorExport::removeLeftovers(defaults);
    const auto left = [&] { return QDir(exports.path()).entryList(QDir::Files | QDir::Hidden).size(); };
    if (!waitUntil([&] { return left() < leftovers; })) {
        std::fprintf(stderr, "the removal did not start\n");
        return 2;
    }
    delete application;
    if (!threadGone("leftovers")) {
        std::fprintf(stderr, "the removal still ran after the application object had gone\n");
        std::_Exit(1);
    }
    return 0;
}

// A slow preset keeps every frame in the encoder's look-ahead until the flush, whose first packet
// then takes most of a second: the application object goes while the cancelled flush runs on.
int runCancelledFlush(QApplication* application)
{
    QuitWork::setBound(kFlushBound);
    QTemporaryDir dir;
    MovieWriterSettings settings;
    settings.format = MovieFormat::movHevc;
    settings.width = 640;
    settings.height = 360;
    settings.frameRate = MediaTime(30, 1);
    settings.videoBitRate = 2'000'000;
    settings.preset = "slow";
    settings.cancel = [] { return threadRunsNamed("movie flush"); };
    std::mt19937 random(7);
    QImage frame(settings.width, settings.height, QImage::Format_RGB32);
    try {
        MovieWriter writer(QDir(dir.path()).filePath(QStringLiteral("flush.mov")).toStdString(), settings);
        for (int i = 0; i < 30; ++i) {
            for (int y = 0; y < frame.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
                for (int x = 0; x < frame.width(); ++x)
                    row[x] = 0xff000000u | (random() & 0xffffffu);
            }
            writer.writeFrame(frame);
        }
        writer.finish();
        std::fprintf(stderr, "the finish was not cancelled\n");
        return 2;
    } catch (const MediaError& error) {
        if (error.kind() != MediaErrorKind::cancelled) {
            std::fprintf(stderr, "the finish failed: %s\n", error.what());
            return 2;
        }
    }
    delete application;
    if (!threadGone("movie flush")) {
        std::fprintf(stderr, "the cancelled flush still ran after the application object had gone\n");
        std::_Exit(1);
    }
    return 0;
}

int run(int argc, char** argv)
{
    bool keepModel = false, exporting = false, leftovers = false, flush = false;
    for (int i = 1; i < argc; ++i) {
        keepModel = keepModel || std::strcmp(argv[i], "keep-model") == 0;
        exporting = exporting || std::strcmp(argv[i], "export") == 0;
        leftovers = leftovers || std::strcmp(argv[i], "leftovers") == 0;
        flush = flush || std::strcmp(argv[i], "flush") == 0;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(noteMessages);
    auto* application = new QApplication(argc, argv);
    if (leftovers)
        return runLeftoverRemoval(application);
    if (flush)
        return runCancelledFlush(application);

    SlowInspector inspector;
    auto bench = std::make_unique<EditorBench>();
    bench->services.movies = &inspector;
    bench->services.exportRunner = [](const ExportRequest& request, const std::function<void(double)>&) {
        const Busy busy;
        while (!request.job->isCancelled())
            QThread::msleep(5);
        return ExportOutcome{ExportOutcome::Status::cancelled, {}};
    };
    const QString movie = bench->path(QStringLiteral("clip.mp4"));
    QFile file(movie);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.close();
    std::optional<bool> opened;
    bench->model().document().open(QUrl::fromLocalFile(movie), std::nullopt, [&](bool ok) { opened = ok; });
    if (!waitUntil([&] { return opened.has_value() && started; }) || !*opened) {
        std::fprintf(stderr, "the movie did not open\n");
        return 2;
    }
    if (exporting)
        bench->model().exporter().export_(QUrl::fromLocalFile(bench->path(QStringLiteral("out.mp4"))), ExportOptions{});
    if (!keepModel)
        bench->destroyModel();

    delete application;
    const int left = running.load();
    bench.reset();
    if (left != 0) {
        std::fprintf(stderr, "%d worker(s) still running after the application object had gone\n", left);
        std::_Exit(1);  // a worker that never ends would hold up the exit as well
    }
    return 0;
}

}  // namespace
}  // namespace sablewick::test

int main(int argc, char** argv) { return sablewick::test::run(argc, argv); }
