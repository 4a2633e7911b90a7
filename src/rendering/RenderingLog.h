#pragma once

#include <QLoggingCategory>

namespace sablewick {

// The rendering folder's messages, "sablewick.rendering": warnings reach stderr in every build; debug
// lines stay off until QT_LOGGING_RULES turns them on ("sablewick.rendering.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcRendering)

}  // namespace sablewick
