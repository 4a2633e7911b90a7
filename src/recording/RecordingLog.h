#pragma once

#include <QLoggingCategory>

namespace sablewick {

// The recording folder's messages, "sablewick.recording": warnings reach stderr in every build; debug
// lines stay off until QT_LOGGING_RULES turns them on ("sablewick.recording.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcRecording)

}  // namespace sablewick
