#pragma once

#include <QStringList>

namespace sablewick::LeftoverRemoval {

// Removes, on a pool thread of its own, the files of ours that ended processes left in `folders`
// (see ExporterTemporaries::removeLeftovers). Returns at once: a folder on a server that does not
// answer holds up neither the launch nor the quit, which stops the removal before its next file
// and waits for it as it waits for all its work (QuitWork). Main thread only.
void start(QStringList folders);

}  // namespace sablewick::LeftoverRemoval
