#include "platform/system/NewestCopyWriter.h"

#include "platform/system/MainThread.h"

#include <utility>

namespace sablewick {

NewestCopyWriter::NewestCopyWriter(StaticText threadName)
    : m_threadName(threadName)
{
}

NewestCopyWriter::~NewestCopyWriter()
{
    m_thread.stop();
}

void NewestCopyWriter::write(Write write, Outcome outcome)
{
    {
        const std::lock_guard lock(m_mutex);
        m_waiting = Copy{std::move(write), std::move(outcome), ++m_asked};
    }
    if (!m_thread.started())
        m_thread.start(m_threadName.c_str(), [this] { run(); });
    m_thread.wake();
}

void NewestCopyWriter::run()
{
    // A stop still writes what waits: the copy asked for last lands before the owner goes.
    do
        writeWaiting();
    while (m_thread.wait());
    writeWaiting();
}

void NewestCopyWriter::writeWaiting()
{
    for (;;) {
        Copy copy;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_waiting)
                return;
            copy = std::move(*m_waiting);
            m_waiting.reset();
            m_writing = true;
        }
        const std::optional<std::string> failure = attempt(copy.write, copy.serial);
        // Queued before finish() can return, so that its caller's next events see the outcome.
        if (copy.outcome) {
            postToMain([outcome = std::move(copy.outcome), failure, serial = copy.serial, landed = m_landed] {
                // A copy that landed after this one failed has made the file good again.
                if (failure && landed->load() > serial)
                    return;
                outcome(failure);
            });
        }
        {
            const std::lock_guard lock(m_mutex);
            m_writing = false;
        }
        m_idle.notify_all();
    }
}

std::optional<std::string> NewestCopyWriter::attempt(const Write& write, std::uint64_t serial)
{
    std::optional<std::string> failure;
    runCatchingAll(write, "The copy could not be written.", [&failure](const std::string& reason) { failure = reason; });
    if (!failure) {
        // Copies land in the order asked for, so a later serial is a newer copy.
        std::uint64_t newest = m_landed->load();
        while (newest < serial && !m_landed->compare_exchange_weak(newest, serial)) {
        }
    }
    return failure;
}

std::optional<std::string> NewestCopyWriter::writeNow(const Write& write)
{
    std::uint64_t serial = 0;
    {
        std::unique_lock lock(m_mutex);
        m_waiting.reset();
        m_idle.wait(lock, [this] { return !m_writing; });
        serial = ++m_asked;
    }
    return attempt(write, serial);
}

void NewestCopyWriter::finish()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_writing && !m_waiting; });
}

}  // namespace sablewick
