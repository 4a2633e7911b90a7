/*
 * Defines the editor's logging category; messages below info level start disabled.
 */
#include "editor/EditorLog.h"

namespace sablewick {

Q_LOGGING_CATEGORY(lcEditor, "sablewick.editor", QtInfoMsg)

}  // namespace sablewick
