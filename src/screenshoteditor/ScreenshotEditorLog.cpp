/*
 * Defines the header's category, with info and above enabled by default.
 */
#include "screenshoteditor/ScreenshotEditorLog.h"

namespace sablewick {

Q_LOGGING_CATEGORY(lcScreenshotEditor, "sablewick.screenshoteditor", QtInfoMsg)

}  // namespace sablewick
