#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <mutex>
#include <utility>
#include <vector>

namespace sablewick::test {

// The warnings of one logging category, from any thread, while it lives; every other message
// goes on to the handler that was there before. One at a time: Qt has one handler per process.
class CapturedWarnings {
public:
    explicit CapturedWarnings(QByteArray category)
        : m_category(std::move(category))
    {
        std::lock_guard lock(mutex());
        Q_ASSERT(!active());
        active() = this;
        previous() = qInstallMessageHandler(&CapturedWarnings::handle);
    }
    CapturedWarnings(const CapturedWarnings&) = delete;
    CapturedWarnings& operator=(const CapturedWarnings&) = delete;
    ~CapturedWarnings()
    {
        std::lock_guard lock(mutex());
        qInstallMessageHandler(previous());
        active() = nullptr;
    }

    std::vector<QString> lines() const
    {
        std::lock_guard lock(mutex());
        return m_lines;
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    // Kept past the capture's end: a message that came in as it ended still reaches it.
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static CapturedWarnings*& active()
    {
        static CapturedWarnings* current = nullptr;
        return current;
    }

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        QtMessageHandler passOn = nullptr;
        {
            std::lock_guard lock(mutex());
            CapturedWarnings* self = active();
            if (self && type == QtWarningMsg && context.category && self->m_category == context.category) {
                self->m_lines.push_back(message);
                return;
            }
            passOn = previous();
        }
        passOn(type, context, message);
    }

    QByteArray m_category;
    std::vector<QString> m_lines;
};

}  // namespace sablewick::test
