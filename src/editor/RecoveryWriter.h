#pragma once

#include "document/Project.h"
#include "platform/system/NewestCopyWriter.h"

#include <QString>

#include <functional>

namespace sablewick {

// Writes the recovery copy of the open edit with the writer of newest copies, on a thread of its
// own: a copy still waiting when a newer one is asked for is dropped unwritten, since the newer
// one replaces it anyway, and a failed copy that a newer one has overtaken is not told.
//
// Main thread only.
class RecoveryWriter {
public:
    // Runs on the main thread with whether the copy reached the disk; never for a dropped copy,
    // nor for a failed one overtaken since.
    using Outcome = std::function<void(bool written)>;

    void write(const QString& path, FocusProject project, Outcome outcome);
    // Writes on the calling thread once the copy under way is done; one waiting is dropped.
    bool writeNow(const QString& path, const FocusProject& project);
    // Returns once every copy asked for is on disk or has failed.
    void finish();

private:
    NewestCopyWriter m_writer{"edit recovery"};
};

}  // namespace sablewick
