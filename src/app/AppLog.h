#pragma once

#include <QLoggingCategory>

namespace sablewick {

// The app folder's messages, "sablewick.app": warnings reach stderr in every build; debug lines
// stay off until QT_LOGGING_RULES turns them on ("sablewick.app.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcApp)

// Sends every message the program lets through to stderr, where the journal of a desktop session
// collects it, one line each with its category and level: "sablewick.recording: warning: ...".
// Which lines pass is the categories' business (QT_LOGGING_RULES), and QT_MESSAGE_PATTERN still
// reshapes them.
void logToStandardError();

}  // namespace sablewick
