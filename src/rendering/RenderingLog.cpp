/*
 * Defines the lcRendering category, with info level as its default threshold.
 */
#include "rendering/RenderingLog.h"

namespace sablewick {

Q_LOGGING_CATEGORY(lcRendering, "sablewick.rendering", QtInfoMsg)

}  // namespace sablewick
