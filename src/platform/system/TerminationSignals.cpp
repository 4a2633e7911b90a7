#include "platform/system/TerminationSignals.h"

#include "platform/system/PlatformLog.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace sablewick {
namespace {

constexpr std::array kSignals{SIGTERM, SIGHUP, SIGINT};

// A signal handler can reach nothing but what lives as long as the process: the writing end of the
// watcher's pipe, set before the handler is put in place and cleared once it is gone. A lock-free
// atomic is the one kind of shared variable a handler may read.
std::atomic<int> wakeDescriptor{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Runs on whichever thread the kernel chose, between any two instructions of it: only calls that
// POSIX names async-signal-safe (sigaction, sigemptyset, write), and errno as it was.
extern "C" void onTerminationSignal(int number)
{
    const int savedErrno = errno;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (const int other : kSignals) {
        struct sigaction now {};
        if (sigaction(other, nullptr, &now) == 0 && now.sa_handler == onTerminationSignal)
            sigaction(other, &fallback, nullptr);
    }
    const int descriptor = wakeDescriptor.load();
    if (descriptor >= 0) {
        const auto byte = static_cast<unsigned char>(number);
        // A full pipe already holds a signal for the event loop; nothing else can go wrong here.
        [[maybe_unused]] const ssize_t written = ::write(descriptor, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

struct TerminationSignals::Watch {
    std::array<int, 2> pipe{-1, -1};
    std::array<struct sigaction, kSignals.size()> previous{};
    std::unique_ptr<QSocketNotifier> notifier;
    Handler ended;
    bool handed = false;

    void readSignals()
    {
        unsigned char bytes[16];
        ssize_t count = 0;
        int first = 0;
        // Whatever else arrived is the same request again: it is read, so the notifier rests.
        while ((count = ::read(pipe[0], bytes, sizeof bytes)) > 0 || (count < 0 && errno == EINTR))
            if (count > 0 && first == 0)
                first = bytes[0];
        if (first == 0 || std::exchange(handed, true))
            return;
        notifier->setEnabled(false);
        if (ended)
            ended(first);
    }
};

TerminationSignals::TerminationSignals(Handler ended)
{
    auto watch = std::make_unique<Watch>();
    watch->ended = std::move(ended);
    if (::pipe2(watch->pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcPlatform) << "Termination signals keep their default action; no pipe for them:"
                              << std::strerror(errno);
        return;
    }
    watch->notifier = std::make_unique<QSocketNotifier>(watch->pipe[0], QSocketNotifier::Read);
    QObject::connect(watch->notifier.get(), &QSocketNotifier::activated, watch->notifier.get(),
                     [raw = watch.get()] { raw->readSignals(); });
    wakeDescriptor.store(watch->pipe[1]);

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // The three wait for each other's handler; a call of another thread interrupted by one goes on.
    for (const int number : kSignals)
        sigaddset(&action.sa_mask, number);
    action.sa_flags = SA_RESTART;
    // A signal the program was started to ignore (SIGHUP under nohup, SIGINT in a background job
    // of a shell) stays ignored.
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (sigaction(kSignals[i], nullptr, &watch->previous[i]) == 0 && watch->previous[i].sa_handler != SIG_IGN)
            sigaction(kSignals[i], &action, nullptr);
    m_watch = std::move(watch);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_watch)
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &m_watch->previous[i], nullptr);
    wakeDescriptor.store(-1);
    m_watch->notifier.reset();
    ::close(m_watch->pipe[0]);
    ::close(m_watch->pipe[1]);
}

bool TerminationSignals::isWatching() const
{
    return m_watch != nullptr;
}

const char* TerminationSignals::name(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    default:
        return "another signal";
    }
}

}  // namespace sablewick
