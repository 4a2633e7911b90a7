#pragma once

#include <QLoggingCategory>

namespace sablewick {

// The media folder's messages, "sablewick.media": warnings reach stderr in every build; debug
// lines stay off until QT_LOGGING_RULES turns them on ("sablewick.media.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcMedia)

}  // namespace sablewick
