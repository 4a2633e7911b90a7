/*
 * Declares the document folder's logging category, showing info messages and above.
 */
#include "document/DocumentLog.h"

namespace sablewick {

Q_LOGGING_CATEGORY(lcDocument, "sablewick.document", QtInfoMsg)

}  // namespace sablewick
