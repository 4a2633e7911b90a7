#include "platform/system/NewestCopyWriter.h"

#include "platform/system/MainThread.h"

#include <utility>

namespace sablewick {
namespace {

std::optional<std::string> attempt(const NewestCopyWriter::Write& write)
{
    std::optional<std::string> failure;
    runCatchingAll(write, "The copy could not be written.", [&failure](const std::string& reason) { failure = reason; });
    return failure;
}

}  // namespace

NewestCopyWriter::NewestCopyWriter(StaticText threadName)
    : m_threadName(threadName)
{
}

NewestCopyWriter::~NewestCopyWriter()
{
    m_thread.stop();
}

void NewestCopyWriter::write(Write write, Failed failed)
{
    {
        const std::lock_guard lock(m_mutex);
        m_waiting = Copy{std::move(write), std::move(failed)};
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
        const std::optional<std::string> failure = attempt(copy.write);
        {
            const std::lock_guard lock(m_mutex);
            m_writing = false;
        }
        m_idle.notify_all();
        if (failure && copy.failed)
            postToMain([failed = std::move(copy.failed), reason = *failure] { failed(reason); });
    }
}

std::optional<std::string> NewestCopyWriter::writeNow(const Write& write)
{
    {
        std::unique_lock lock(m_mutex);
        m_waiting.reset();
        m_idle.wait(lock, [this] { return !m_writing; });
    }
    return attempt(write);
}

void NewestCopyWriter::finish()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_writing && !m_waiting; });
}

}  // namespace sablewick
