#pragma once

#include <QStringList>

namespace sablewick::LeftoverRemoval {

// Removes, on a pool thread of its own, the files of ours that ended processes left in `folders`
// (see ExporterTemporaries::removeLeftovers). Returns at once: a folder on a server that does not
// answer holds up neither the launch nor the quit. As the application object goes, the removal is
// stopped before its next file and waited for a short while; one still inside a call to the file
// system then is let go, and keeps only its own copies and what lives as long as the process.
// Main thread only.
void start(QStringList folders);

}  // namespace sablewick::LeftoverRemoval
