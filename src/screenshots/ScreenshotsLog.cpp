/*
 * Defines the screenshots logging category, which by default shows info messages and above, and
 * reports each stopped worker task as a warning.
 */
#include "screenshots/ScreenshotsLog.h"

namespace sablewick {

Q_LOGGING_CATEGORY(lcScreenshots, "sablewick.screenshots", QtInfoMsg)

void logWorkerFailure(const std::string& reason)
{
    qCWarning(lcScreenshots) << "A worker's task stopped:" << reason.c_str();
}

}  // namespace sablewick
