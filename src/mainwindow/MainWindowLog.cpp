/*
 * Defines the header's category; QtInfoMsg leaves only debug lines off by default.
 */
#include "mainwindow/MainWindowLog.h"

namespace sablewick {

Q_LOGGING_CATEGORY(lcMainWindow, "sablewick.mainwindow", QtInfoMsg)

}  // namespace sablewick
