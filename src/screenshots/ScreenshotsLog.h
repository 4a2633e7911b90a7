#pragma once

#include <QLoggingCategory>

namespace sablewick {

// The screenshots folder's messages, "sablewick.screenshots": warnings reach stderr in every build; debug
// lines stay off until QT_LOGGING_RULES turns them on ("sablewick.screenshots.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcScreenshots)

}  // namespace sablewick
