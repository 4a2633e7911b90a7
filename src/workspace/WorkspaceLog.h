#pragma once

#include <QLoggingCategory>

namespace sablewick {

// The workspace folder's messages, "sablewick.workspace": warnings reach stderr in every build; debug
// lines stay off until QT_LOGGING_RULES turns them on ("sablewick.workspace.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcWorkspace)

}  // namespace sablewick
