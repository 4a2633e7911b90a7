/*
 * Defines the platform category, with info and above enabled and debug off unless rules enable it.
 */
#include "platform/system/PlatformLog.h"

namespace sablewick {

Q_LOGGING_CATEGORY(lcPlatform, "sablewick.platform", QtInfoMsg)

}  // namespace sablewick
