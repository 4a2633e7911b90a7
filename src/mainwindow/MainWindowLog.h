#pragma once

#include <QLoggingCategory>

namespace sablewick {

// The mainwindow folder's messages, "sablewick.mainwindow": warnings reach stderr in every build; debug
// lines stay off until QT_LOGGING_RULES turns them on ("sablewick.mainwindow.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcMainWindow)

}  // namespace sablewick
