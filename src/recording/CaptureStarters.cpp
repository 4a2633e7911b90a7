#include "recording/CaptureStarters.h"

#include <algorithm>
#include <string>
#include <utility>

namespace sablewick {

namespace {

// The session as the recorder holds it: when the recording ends and it goes, so does the thread
// that started it.
class StartedSession final : public CaptureSession {
public:
    StartedSession(std::shared_ptr<CaptureSession> session, std::shared_ptr<WorkerThread> starter)
        : m_session(std::move(session))
        , m_starter(std::move(starter))
    {
    }
    ~StartedSession() override
    {
        m_session.reset();
        // Dropped by the starter itself (its result not taken), it is joined with the backend.
        if (!m_starter->runsHere())
            m_starter->join();
    }

    double startTime() const override { return m_session->startTime(); }
    void finishMovie() override { m_session->finishMovie(); }
    void stopCapture() override { m_session->stopCapture(); }
    // A process that ends waits here for the movie's trailer: without it the recorder would drop
    // the session at once, and the encoder would stop with the last frames and the index unwritten.
    void waitForMovie() override { m_session->waitForMovie(); }
    std::optional<double> lastFrameTime() const override { return m_session->lastFrameTime(); }
    bool pointerApart() const override { return m_session->pointerApart(); }

private:
    std::shared_ptr<CaptureSession> m_session;
    std::shared_ptr<WorkerThread> m_starter;
};

}  // namespace

CaptureStarters::~CaptureStarters()
{
    for (const Starter& starter : m_starters)
        starter.thread->join();
}

void CaptureStarters::start(std::function<std::shared_ptr<CaptureSession>()> open,
                            std::function<void(CaptureStart)> done)
{
    std::erase_if(m_starters, [](const Starter& starter) {
        if (starter.failed->load())
            starter.thread->join();
        return !starter.thread->started();
    });
    auto starter = std::make_shared<WorkerThread>();
    auto failed = std::make_shared<std::atomic<bool>>(false);
    m_starters.push_back({starter, failed});
    // The thread holds its worker weakly: the session holds it strongly, and a worker must not
    // own itself.
    std::weak_ptr<WorkerThread> self = starter;
    starter->start("rec starter", [open = std::move(open), done = std::move(done), self, failed] {
        std::shared_ptr<CaptureSession> session;
        std::string reason = "The capture did not start.";
        try {
            session = open();
        } catch (...) {
            reason = exceptionReason(std::current_exception(), "The capture did not start.");
        }
        if (session) {
            done(CaptureStart{std::make_shared<StartedSession>(std::move(session), self.lock()), std::nullopt});
        } else {
            failed->store(true);
            done(CaptureStart{nullptr, CaptureError(QString::fromStdString(reason))});
        }
    });
}

std::size_t CaptureStarters::running() const
{
    return static_cast<std::size_t>(
        std::count_if(m_starters.begin(), m_starters.end(), [](const Starter& s) { return s.thread->started(); }));
}

}  // namespace sablewick
