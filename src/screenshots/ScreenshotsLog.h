#pragma once

#include <QLoggingCategory>

#include <string>

namespace sablewick {

// The screenshots folder's messages, "sablewick.screenshots": warnings reach stderr in every build; debug
// lines stay off until QT_LOGGING_RULES turns them on ("sablewick.screenshots.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcScreenshots)

// The failure of a worker's task that reports its own outcome: the task could not even do that, so
// nobody waits for it any more but the log.
void logWorkerFailure(const std::string& reason);

}  // namespace sablewick
