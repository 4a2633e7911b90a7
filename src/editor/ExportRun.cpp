#include "editor/ExportRun.h"

#include "editor/EditorError.h"
#include "platform/system/MainThread.h"
#include "platform/system/QuitWork.h"
#include "platform/system/ThreadPriority.h"
#include "platform/system/WorkerThread.h"
#include "rendering/ExportJob.h"
#include "platform/system/MainThreadCheck.h"

#include <string>

namespace sablewick {

ExportRun::ExportRun(ExportRunner runner, QObject* parent)
    : QObject(parent)
    , m_runner(std::move(runner))
{
}

// A run under way goes on: it still writes its file, and the quit cancels it.
ExportRun::~ExportRun() = default;

bool ExportRun::start(ExportRequest request, const QUrl& destination, std::function<void()> done)
{
    if (m_running)
        return false;
    auto job = std::make_shared<ExportJob>();
    m_job = job;
    request.job = job;
    request.destination = destination.toLocalFile();
    setState(true, false);
    setProgress(0);

    const ExportRunner run = m_runner;
    QPointer<ExportRun> self(this);
    const auto deliver = [=](const ExportOutcome& outcome) {
        postToMain(self, [=](ExportRun* owner) {
            if (owner)
                owner->finish(job, destination, outcome);
            if (done)
                done();
        });
    };
    // An export keeps every processor busy for minutes; at a lower priority (which the composing
    // and encoding threads it starts inherit), it leaves the main thread the time it needs to
    // paint, however loaded the machine is. The quit, which owns the run, cancels it and waits.
    auto worker = std::make_unique<WorkerThread>();
    worker->start(
        "export",
        [=] {
            lowerCurrentThreadPriority();
            const auto progress = [self, job](double value) {
                postToMain(self, [job, value](ExportRun* owner) {
                    if (owner && owner->m_job == job)
                        owner->setProgress(value);
                });
            };
            if (!destination.isLocalFile())
                deliver({ExportOutcome::Status::failed, QStringLiteral("Only files on this computer can be written.")});
            else if (!run)
                deliver({ExportOutcome::Status::failed, description(EditorError::exportUnavailable)});
            else
                deliver(run(request, progress));
        },
        // Whatever the run throws is its failure, with the exception's words where it has any.
        [=](const std::string& reason) {
            deliver({ExportOutcome::Status::failed, QString::fromStdString(reason)});
        },
        "The export stopped unexpectedly.");
    QuitWork::adopt(std::move(worker), "export", [job] { job->cancel(); });
    return true;
}

void ExportRun::finish(const std::shared_ptr<ExportJob>& job, const QUrl& destination, const ExportOutcome& outcome)
{
    expectMainThread();
    if (m_job != job)
        return;
    m_job.reset();
    emit ended(destination, outcome);
    setState(false, false);
}

void ExportRun::cancel()
{
    if (!m_running || m_cancelling)
        return;
    setState(true, true);
    if (m_job)
        m_job->cancel();
}

void ExportRun::setState(bool running, bool cancelling)
{
    if (m_running != running) {
        m_running = running;
        emit runningChanged();
    }
    if (m_cancelling != cancelling) {
        m_cancelling = cancelling;
        emit cancellingChanged();
    }
}

void ExportRun::setProgress(double progress)
{
    expectMainThread();
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

}  // namespace sablewick
