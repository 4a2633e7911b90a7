/*
 * Defines the media category, passing info messages and above by default.
 */
#include "media/MediaLog.h"

namespace sablewick {

Q_LOGGING_CATEGORY(lcMedia, "sablewick.media", QtInfoMsg)

}  // namespace sablewick
