#pragma once

#include <QLoggingCategory>

namespace sablewick {

// The editor folder's messages, "sablewick.editor": warnings reach stderr in every build; debug
// lines stay off until QT_LOGGING_RULES turns them on ("sablewick.editor.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcEditor)

}  // namespace sablewick
