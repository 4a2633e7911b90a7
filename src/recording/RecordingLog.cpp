/*
 * Defines the recording log category, with debug messages off by default.
 */
#include "recording/RecordingLog.h"

namespace sablewick {

Q_LOGGING_CATEGORY(lcRecording, "sablewick.recording", QtInfoMsg)

}  // namespace sablewick
