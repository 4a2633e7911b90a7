#include "app/AppLog.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace sablewick {

Q_LOGGING_CATEGORY(lcApp, "sablewick.app", QtInfoMsg)

namespace {

// Qt's own handler may send the lines to the journal instead when stderr is no terminal, or
// nowhere when the journal is not there; a bug report wants them where the user can see them too.
void writeToStandardError(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
}

}  // namespace

void logToStandardError()
{
    qSetMessagePattern(QStringLiteral("%{if-category}%{category}: %{endif}"
                                      "%{if-debug}debug%{endif}%{if-info}info%{endif}%{if-warning}warning%{endif}"
                                      "%{if-critical}error%{endif}%{if-fatal}fatal%{endif}: %{message}"));
    qInstallMessageHandler(writeToStandardError);
}

}  // namespace sablewick
