// The export run: progress, outcome notices and cancelling, through a stand-in pipeline.
#include "EditorTestSupport.h"

#include "media/MediaProbe.h"
#include "platform/system/ThreadPriority.h"
#include "rendering/ExportJob.h"
#include "rendering/ExporterError.h"

#include <QFile>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace sablewick::test {
namespace {

// A pipeline that reports the progress the test feeds it and ends when told, or when cancelled.
class ScriptedExport {
public:
    ExportRunner runner()
    {
        // Runs on the export's own thread; the request and progress callback are stored under
        // m_lock so the test thread can read them through request() and report().
        return [this](const ExportRequest& request, const std::function<void(double)>& progress) {
            std::unique_lock guard(m_lock);
            m_request = request;
            m_progress = progress;
            // Read on the export thread, so the test can compare the priority the exporter gave
            // that thread with its own.
            m_niceness = currentThreadNiceness();
            m_started = true;
            m_changed.notify_all();
            // A timed wait that checks again every 5 ms, because cancelling sets a flag on the job
            // and never notifies m_changed; finish() does notify, so it ends the wait at once.
            while (!m_finish && !request.job->isCancelled())
                m_changed.wait_for(guard, std::chrono::milliseconds(5));
            // Checked after the loop so a cancel wins even when finish() was also called: the
            // outcome is then cancelled with an empty message.
            if (request.job->isCancelled())
                return ExportOutcome{ExportOutcome::Status::cancelled, {}};
            // Whatever finish() stored last, or the default finished outcome.
            return m_outcome;
        };
    }
    void waitForStart()
    {
        std::unique_lock guard(m_lock);
        // The predicate form returns at once if the runner has already started, and survives
        // spurious wakeups.
        m_changed.wait(guard, [this] { return m_started; });
    }
    // Call only after waitForStart(): before it m_progress is empty and calling it throws
    // std::bad_function_call.
    void report(double value)
    {
        std::function<void(double)> progress;
        {
            std::lock_guard guard(m_lock);
            progress = m_progress;
        }
        // Invoked after the lock is released, so the exporter's progress handler never runs while
        // m_lock is held.
        progress(value);
    }
    // Stores the outcome and wakes the runner, which returns it on its next check unless the job
    // was cancelled.
    void finish(ExportOutcome outcome)
    {
        std::lock_guard guard(m_lock);
        m_outcome = std::move(outcome);
        m_finish = true;
        m_changed.notify_all();
    }
    int niceness()
    {
        std::lock_guard guard(m_lock);
        return m_niceness;
    }
    ExportRequest request()
    {
        std::lock_guard guard(m_lock);
        return m_request;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_finish = false;
    // Used when finish() is called with no different outcome; the tests always pass one.
    ExportOutcome m_outcome{ExportOutcome::Status::finished, {}};
    ExportRequest m_request;
    std::function<void(double)> m_progress;
    // Stays 0 until the runner has started.
    int m_niceness = 0;
};

class EditorExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the movie is opened, so every export this fixture starts reaches the
        // scripted pipeline.
        bench.services.exportRunner = pipeline.runner();
        FocusSidecar sidecar;
        // One recorded sample with editablePointer off: the document gets a pointer track, and the
        // test at 122 checks it is not handed on as the editable one.
        sidecar.pointerSamples = std::vector<PointerSample>{{0.5, 0.5, 0.5, true}};
        sidecar.editablePointer = false;
        movie = bench.path("Take.mp4");
        // The clip is copied into the bench folder so that the sidecar written next, named after
        // Take, lies beside it.
        QFile::copy(Clips::get().twoSeconds, movie);
        ProjectFile::writeSidecar(bench.path("Take.sablewick.json"), sidecar);
        ASSERT_TRUE(bench.open(movie));
        // Fails early if the sidecar was not picked up when the movie opened.
        ASSERT_FALSE(model().document().pointerSamples().empty());
    }
    EditorModel& model() { return bench.model(); }

    // Declared before bench, so it is destroyed after it: the runner lambda captures this pipeline
    // and must not outlive it.
    ScriptedExport pipeline;
    EditorBench bench;
    QString movie;
    // Set by the end callbacks; tests poll it with waitUntil because the end is reported from the
    // export run.
    bool ended = false;
};

TEST_F(EditorExportTest, AFinishedExportReportsItsFile)
{
    model().playback().togglePlayback();
    const QUrl destination = QUrl::fromLocalFile(bench.path("Demo.mp4"));
    model().exporter().export_(destination, ExportOptions{ExportFormat::gif, ExportResolution::p720, 0},
                               [&] { ended = true; });
    EXPECT_TRUE(model().exporter().isExporting());
    EXPECT_FALSE(model().playback().isPlaying()) << "exporting pauses playback";
    // Progress is reset to 0 as soon as the export starts, before the pipeline has reported
    // anything.
    EXPECT_EQ(model().exporter().exportProgress(), 0);
    // After this the pipeline holds the first request, so the second export_ below has a running
    // export to collide with.
    pipeline.waitForStart();

    // A second export while one runs changes nothing.
    model().exporter().export_(QUrl::fromLocalFile(bench.path("Other.mp4")), ExportOptions{});
    // The stored destination is still Demo.mp4, not Other.mp4.
    EXPECT_EQ(pipeline.request().destination, destination.toLocalFile());
    const ExportRequest request = pipeline.request();
    EXPECT_EQ(request.scene.moviePath, movie);
    EXPECT_EQ(request.options.format, ExportFormat::gif);
    EXPECT_TRUE(request.scene.pointerTrack().empty()) << "the recorded pointer is not the editable one";
    const Scene current = model().document().scene();
    EXPECT_EQ(request.scene.pointerSamples, current.pointerSamples) << "the pointer track is shared, not copied";
    EXPECT_EQ(request.scene.settings, current.settings);
    EXPECT_EQ(request.scene.focusPoints, current.focusPoints);
    EXPECT_EQ(request.scene.interactionEvents, current.interactionEvents);
    EXPECT_EQ(request.scene.sourceSize, current.sourceSize);
    // The runner thread's niceness is the caller's plus backgroundNiceness, capped at 19, the
    // highest POSIX nice value; a caller at 15 with an increase of 10 would give 25, capped to 19.
    EXPECT_EQ(pipeline.niceness(), std::min(currentThreadNiceness() + backgroundNiceness, 19))
        << "the export gives way to the main thread";

    pipeline.report(0.25);
    // Progress reaches the model asynchronously, so the test polls rather than checking at once.
    ASSERT_TRUE(waitUntil([&] { return model().exporter().exportProgress() == 0.25; }));
    pipeline.report(0.5);
    pipeline.finish({ExportOutcome::Status::finished, {}});
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_FALSE(model().exporter().isExporting());
    EXPECT_FALSE(model().exporter().isCancellingExport());
    EXPECT_EQ(model().exporter().exportProgress(), 0.5) << "progress that came before the end is applied";
    EXPECT_EQ(model().exporter().exportURL(), destination);
    EXPECT_EQ(model().notice(), QStringLiteral("Exported Demo.mp4"));

    pipeline.report(0.9);  // after the end
    // Lets any queued update from the late report arrive before the check, so an update after the
    // end would show up.
    QCoreApplication::processEvents();
    EXPECT_EQ(model().exporter().exportProgress(), 0.5);
}

TEST_F(EditorExportTest, AnExportThatOutlivesTheModelStillReportsItsEnd)
{
    model().exporter().export_(QUrl::fromLocalFile(bench.path("Demo.mp4")), ExportOptions{}, [&] { ended = true; });
    pipeline.waitForStart();
    // The model goes away while the runner is waiting; the end callback passed to export_ must
    // still run.
    bench.destroyModel();
    pipeline.report(0.5);  // dropped: nobody to show it to
    pipeline.finish({ExportOutcome::Status::finished, {}});
    ASSERT_TRUE(waitUntil([&] { return ended; })) << "the caller waits for ever";
}

TEST_F(EditorExportTest, TheEditablePointerTravelsWithTheExport)
{
    FocusSidecar sidecar;
    // Two samples with editablePointer on, written over the fixture's sidecar before the movie is
    // opened again.
    sidecar.pointerSamples = std::vector<PointerSample>{{0.5, 0.5, 0.5, true}, {0.25, 0.1, 0.1, true}};
    sidecar.editablePointer = true;
    ProjectFile::writeSidecar(bench.path("Take.sablewick.json"), sidecar);
    // Reopening replaces the document built in SetUp with one that has the editable pointer.
    ASSERT_TRUE(bench.open(movie));
    model().exporter().export_(QUrl::fromLocalFile(bench.path("Demo.mov")), ExportOptions{}, [&] { ended = true; });
    pipeline.waitForStart();
    const Scene scene = pipeline.request().scene;
    ASSERT_TRUE(scene.pointerSamples);
    EXPECT_EQ(*scene.pointerSamples, model().document().pointerSamples());
    // Both samples arrive in the exported scene's pointer track.
    EXPECT_EQ(scene.pointerTrack().size(), 2u);
    pipeline.finish({ExportOutcome::Status::finished, {}});
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(model().notice(), QStringLiteral("Exported Demo.mov"));
}

TEST_F(EditorExportTest, CancellingEndsTheRunWithItsNotice)
{
    model().exporter().export_(QUrl::fromLocalFile(bench.path("Demo.mp4")), ExportOptions{}, [&] { ended = true; });
    pipeline.waitForStart();
    // The first cancel marks the run as cancelling; it stays exporting until the runner sees the
    // flag within about 5 ms.
    model().exporter().cancelExport();
    EXPECT_TRUE(model().exporter().isCancellingExport());
    EXPECT_TRUE(model().exporter().isExporting());
    // A second cancel during the same run leaves the state as it was.
    model().exporter().cancelExport();
    EXPECT_TRUE(model().exporter().isCancellingExport());
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_FALSE(model().exporter().isExporting());
    EXPECT_FALSE(model().exporter().isCancellingExport());
    EXPECT_EQ(model().notice(), QStringLiteral("Export cancelled."));
    // A cancelled run records no output URL.
    EXPECT_FALSE(model().exporter().exportURL().has_value());
}

TEST_F(EditorExportTest, AFailureIsReportedAndTheNextRunStartsClean)
{
    model().exporter().export_(QUrl::fromLocalFile(bench.path("Demo.mp4")), ExportOptions{}, [&] { ended = true; });
    pipeline.waitForStart();
    pipeline.finish({ExportOutcome::Status::failed, QStringLiteral("Could not finish the export.")});
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(model().notice(), QStringLiteral("Export failed: Could not finish the export."));
    // exportFailure keeps the pipeline's own words, without the prefix the notice adds.
    EXPECT_EQ(model().exporter().exportFailure(), QStringLiteral("Could not finish the export."));
    EXPECT_FALSE(model().exporter().exportURL().has_value());
    EXPECT_FALSE(model().exporter().isExporting());

    // The scripted pipeline keeps the failed outcome and its finish flag, so the second run below
    // ends on its own with the same failure; this test only checks that the failure was cleared
    // when it started.
    ended = false;
    model().exporter().export_(QUrl::fromLocalFile(bench.path("Demo.mp4")), ExportOptions{}, [&] { ended = true; });
    EXPECT_TRUE(model().exporter().isExporting());
    EXPECT_EQ(model().exporter().exportFailure(), std::nullopt) << "the last run's failure outlived it";
    ASSERT_TRUE(waitUntil([&] { return ended; }));
}

// A thrown type that does not derive from std::exception, for the catch-all path.
struct NotAnException {};

// The export runs on a thread of its own: whatever the pipeline throws there is the export's
// failure, reported like any other, and the process goes on.
TEST(EditorExportThrowingTest, WhatThePipelineThrowsIsTheExportsFailure)
{
    // Each case pairs a fault thrown by the pipeline with the notice it must produce: an
    // exception's message is used, and an empty message or a non-exception falls back to fixed
    // wording.
    const struct {
        const char* name;
        std::function<void()> fault;
        QString notice;
    } cases[] = {
        {"std exception", [] { throw std::runtime_error("the disk went away"); }, "Export failed: the disk went away"},
        {"anything else", [] { throw NotAnException{}; }, "Export failed: The export stopped unexpectedly."},
        {"an exception without words", [] { throw std::runtime_error(""); },
         "Export failed: Could not finish the export."},
    };
    for (const auto& c : cases) {
        // A fresh bench per case, so no notice or exporting state carries into the next case.
        EditorBench bench;
        // The return is never reached: fault always throws.
        bench.services.exportRunner = [&](const ExportRequest&, const std::function<void(double)>&) -> ExportOutcome {
            c.fault();
            return {ExportOutcome::Status::finished, {}};
        };
        ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
        bool ended = false;
        bench.model().exporter().export_(QUrl::fromLocalFile(bench.path("Demo.mp4")), ExportOptions{},
                                         [&] { ended = true; });
        ASSERT_TRUE(waitUntil([&] { return ended; })) << c.name;
        EXPECT_EQ(bench.model().notice(), c.notice) << c.name;
        EXPECT_FALSE(bench.model().exporter().isExporting()) << c.name;
    }
}

TEST(EditorExportWithoutPipelineTest, NoPipelineAndNoMovieAreHandled)
{
    EditorBench bench;
    bool ended = false;
    // Nothing is open yet, so the export is refused on the spot and isExporting is false straight
    // away.
    bench.model().exporter().export_(QUrl::fromLocalFile(bench.path("Demo.mp4")), ExportOptions{},
                                     [&] { ended = true; });
    EXPECT_FALSE(bench.model().exporter().isExporting()) << "nothing is open";
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    // A movie is open but bench.services.exportRunner was never set, so the run ends with the "not
    // available" notice.
    bench.model().exporter().export_(QUrl::fromLocalFile(bench.path("Demo.mp4")), ExportOptions{},
                                     [&] { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(bench.model().notice(), QStringLiteral("Export failed: A video exporter is not available."));
}

}  // namespace
}  // namespace sablewick::test

namespace sablewick::test {
namespace {

// The real pipeline, on a short range of a real movie.
class EditorRealExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The real pipeline, unlike the scripted one in EditorExportTest.
        bench.services.exportRunner = standardExportRunner();
        ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
        // Limits the export to the first 0.5 s of the two-second clip so the run stays short;
        // ExportsAPlayableMovie checks that duration.
        bench.model().focus().setTrimEnd(0.5);
    }
    // Runs an export to its end; with `cancelWhenUnderWay`, cancels it once it has reported
    // progress.
    bool run(const QUrl& destination, bool cancelWhenUnderWay)
    {
        bool ended = false;
        bench.model().exporter().export_(destination, ExportOptions{ExportFormat::mp4, ExportResolution::p720, 0},
                                         [&] { ended = true; });
        if (cancelWhenUnderWay) {
            // Waits for the first progress, or for the end if it comes first, so the cancel lands
            // mid-run.
            EXPECT_TRUE(waitUntil([&] { return ended || bench.model().exporter().exportProgress() > 0; }));
            // If the run ended before any progress was seen, the cancel tests nothing.
            EXPECT_FALSE(ended) << "the export ended before it could be cancelled";
            bench.model().exporter().cancelExport();
        }
        // A longer timeout than the default, since the real pipeline encodes video; returns
        // whether the run ended in time.
        return waitUntil([&] { return ended; }, 120000);
    }

    EditorBench bench;
};

TEST_F(EditorRealExportTest, ExportsAPlayableMovie)
{
    const QUrl destination = QUrl::fromLocalFile(bench.path("Demo.mp4"));
    ASSERT_TRUE(run(destination, false));
    EXPECT_EQ(bench.model().notice(), QStringLiteral("Exported Demo.mp4"));
    EXPECT_EQ(bench.model().exporter().exportURL(), destination);
    // A finished real export leaves progress at exactly 1.0.
    EXPECT_DOUBLE_EQ(bench.model().exporter().exportProgress(), 1.0);
    const MediaInfo info = probeMedia(destination.toLocalFile().toStdString());
    ASSERT_TRUE(info.hasVideo());
    // ExportResolution::p720 gives a 1280 by 720 frame.
    EXPECT_EQ(info.video().width, 1280);
    EXPECT_EQ(info.video().height, 720);
    // Matches the 0.5 s trim from SetUp, within 0.05 s.
    EXPECT_NEAR(info.duration, 0.5, 0.05);
}

TEST_F(EditorRealExportTest, ACancelledExportLeavesNothingBehind)
{
    // Exports the whole two seconds so the run lasts long enough to be cancelled part way.
    bench.model().focus().setTrimEnd(2.0);
    const QUrl destination = QUrl::fromLocalFile(bench.path("out/Demo.mp4"));
    // A folder of its own, so the check at 311 sees any file the cancelled run left, hidden ones
    // included.
    QDir().mkpath(bench.path("out"));
    ASSERT_TRUE(run(destination, true));
    EXPECT_EQ(bench.model().notice(), QStringLiteral("Export cancelled."));
    EXPECT_FALSE(bench.model().exporter().exportURL().has_value());
    EXPECT_TRUE(QDir(bench.path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// A part of the real pipeline that throws what is no std::exception (here the progress report,
// called inside the pipeline) fails the export with the pipeline's own notice.
TEST(EditorRealExportThrowingTest, WhatThePipelineThrowsIsAFailedWrite)
{
    EditorBench bench;
    // Wraps the real runner and swaps the model's progress callback for one that throws, so the
    // throw happens inside the real pipeline.
    bench.services.exportRunner = [real = standardExportRunner()](const ExportRequest& request,
                                                                  const std::function<void(double)>&) {
        return real(request, [](double) { throw NotAnException{}; });
    };
    ASSERT_TRUE(bench.open(Clips::get().twoSeconds));
    bench.model().focus().setTrimEnd(0.5);
    bool ended = false;
    bench.model().exporter().export_(QUrl::fromLocalFile(bench.path("Demo.mp4")),
                                     ExportOptions{ExportFormat::mp4, ExportResolution::p720, 0}, [&] { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return ended; }, 120000));
    // The notice uses the pipeline's own writeFailed description, not the fallback wording of
    // WhatThePipelineThrowsIsTheExportsFailure.
    EXPECT_EQ(bench.model().notice(), "Export failed: " + errorDescription(ExporterError::writeFailed));
    // No partial movie is left at the destination.
    EXPECT_FALSE(QFile::exists(bench.path("Demo.mp4")));
}

TEST_F(EditorRealExportTest, AnExportIntoAFolderThatCannotBeWrittenSaysWhichAndWhy)
{
    // A regular file stands where the folder should be: no one, not even the superuser, can
    // write into it.
    const QString notAFolder = bench.path("notes.txt");
    // Creates an empty regular file whose path is then used as if it were a folder.
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(run(QUrl::fromLocalFile(notAFolder + "/Demo.mp4"), false));
    EXPECT_EQ(bench.model().notice(),
              QStringLiteral("Export failed: Could not write to the folder “%1”: Not a directory.").arg(notAFolder));
    EXPECT_FALSE(bench.model().exporter().exportURL().has_value());
}

TEST_F(EditorRealExportTest, AnExportOntoItsSourceIsRefused)
{
    // The destination is the clip the bench opened, so the export would overwrite its own source.
    ASSERT_TRUE(run(QUrl::fromLocalFile(Clips::get().twoSeconds), false));
    EXPECT_EQ(bench.model().notice(),
              QStringLiteral("Export failed: Choose a different filename. An export cannot replace its source recording."));
}

}  // namespace
}  // namespace sablewick::test
