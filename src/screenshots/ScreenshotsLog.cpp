#include "screenshots/ScreenshotsLog.h"

namespace sablewick {

Q_LOGGING_CATEGORY(lcScreenshots, "sablewick.screenshots", QtInfoMsg)

}  // namespace sablewick
