#pragma once

#include <QLoggingCategory>

namespace sablewick {

// The document folder's messages, "sablewick.document": warnings reach stderr in every build; debug
// lines stay off until QT_LOGGING_RULES turns them on ("sablewick.document.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcDocument)

}  // namespace sablewick
