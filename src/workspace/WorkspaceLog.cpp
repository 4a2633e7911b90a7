/*
 * Defines the workspace logging category; by default it shows info messages and anything more
 * severe.
 */
#include "workspace/WorkspaceLog.h"

namespace sablewick {

Q_LOGGING_CATEGORY(lcWorkspace, "sablewick.workspace", QtInfoMsg)

}  // namespace sablewick
