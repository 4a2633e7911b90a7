#include "recording/ProvisionalSidecar.h"

#include "recording/RecordingLog.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace sablewick {

namespace {

// The finished sidecar is the last copy and the few events after it: twice the copy, and a
// little for a copy still small, leaves it room to spare.
constexpr std::int64_t kRoomFloor = 256 * 1024;

}  // namespace

ProvisionalSidecar::ProvisionalSidecar(QString path)
    : m_path(std::move(path))
    , m_room(QFileInfo(m_path).absolutePath())
{
    m_thread.start("sidecar copy", [this] { run(); });
}

ProvisionalSidecar::~ProvisionalSidecar() { stop(); }

void ProvisionalSidecar::submit(FocusSidecar sidecar)
{
    if (m_thread.stopRequested())
        return;
    m_shared.lock()->pending = std::move(sidecar);
    m_thread.wake();
}

void ProvisionalSidecar::stop()
{
    m_thread.stop();
}

void ProvisionalSidecar::releaseRoom()
{
    stop();
    m_room.release();
}

void ProvisionalSidecar::discard()
{
    m_shared.lock()->pending.reset();
    stop();
    QFile::remove(m_path);
}

void ProvisionalSidecar::run()
{
    m_room.grow(kRoomFloor);
    while (true) {
        // Read before the record: a record handed over before the stop is still written.
        const bool stopping = m_thread.stopRequested();
        std::optional<FocusSidecar> next = std::exchange(m_shared.lock()->pending, std::nullopt);
        if (!next) {
            if (stopping)
                return;
            m_thread.wait();
            continue;
        }
        try {
            ProjectFile::writeSidecar(m_path, *next);
            m_room.grow(2 * QFileInfo(m_path).size() + kRoomFloor);
        } catch (...) {
            // The copy is only insurance: the next record tries again, and the finished sidecar
            // reports its own failure.
            qCWarning(lcRecording) << "The provisional sidecar" << m_path << "could not be written:"
                                   << exceptionReason(std::current_exception(), "an unknown failure").c_str();
        }
    }
}

}  // namespace sablewick
