#pragma once

#include "document/Project.h"
#include "platform/system/DiskReserve.h"
#include "platform/system/Guarded.h"
#include "platform/system/WorkerThread.h"

#include <QString>

#include <optional>

namespace sablewick {

// Keeps the provisional copy of a recording's sidecar up to date on a thread of its own, so that
// encoding and writing an hour of pointer samples never holds up the main thread. Only the newest
// record waits: a record handed over while another waits replaces it. Each write is atomic, so a
// recording killed at any moment leaves the whole of some earlier record. Beside the copy it holds
// room on the disk for the finished sidecar, which grows with the copy: a recording that fills the
// disk still has its sidecar written once that room is given back.
//
// Threading: construct, submit, discard and destroy on one thread.
class ProvisionalSidecar {
public:
    explicit ProvisionalSidecar(QString path);
    ~ProvisionalSidecar();  // finishes the write in progress; the copy stays
    ProvisionalSidecar(const ProvisionalSidecar&) = delete;
    ProvisionalSidecar& operator=(const ProvisionalSidecar&) = delete;

    void submit(FocusSidecar sidecar);
    // Ends the writes and gives the room held for the finished sidecar back to the disk, just
    // before that sidecar is written; the copy stays until discard().
    void releaseRoom();
    // Ends the writes and removes the copy: the finished sidecar has taken its place.
    void discard();

private:
    void run();
    void stop();

    struct Shared {
        std::optional<FocusSidecar> pending;
    };

    const QString m_path;
    Guarded<Shared> m_shared;
    DiskReserve m_room;     // the writing thread's until it has ended
    WorkerThread m_thread;  // last: it goes first
};

}  // namespace sablewick
