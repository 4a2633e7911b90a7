#pragma once

#include <QLoggingCategory>

namespace sablewick {

// The platform folder's messages, "sablewick.platform": warnings reach stderr in every build; debug
// lines stay off until QT_LOGGING_RULES turns them on ("sablewick.platform.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

}  // namespace sablewick
