#pragma once

#include <QLoggingCategory>

namespace sablewick {

// The screenshoteditor folder's messages, "sablewick.screenshoteditor": warnings reach stderr in every build; debug
// lines stay off until QT_LOGGING_RULES turns them on ("sablewick.screenshoteditor.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcScreenshotEditor)

}  // namespace sablewick
