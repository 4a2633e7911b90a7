/*
 * Holds the banner's one message and publishes its changes on the main thread; a failure is also
 * written as a warning to the editor's log.
 */
#include "editor/EditorNotice.h"
#include "editor/EditorLog.h"
#include "platform/system/MainThread.h"
#include "platform/system/MainThreadCheck.h"
#include "platform/system/Publish.h"

#include <functional>


namespace sablewick {

void EditorNotice::set(std::optional<QString> text)
{
    expectMainThread();
    publish(m_text, std::move(text), std::bind_front(&EditorNotice::changed, this));
}

void EditorNotice::fail(const QString& text)
{
    // Written without quotes, as the banner shows it.
    qCWarning(lcEditor).noquote() << text;
    set(text);
}

}  // namespace sablewick
