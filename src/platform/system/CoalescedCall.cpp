#include "platform/system/CoalescedCall.h"

#include <QTimer>

namespace sablewick {

void CoalescedCall::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    // The owner holds this object: whenever the timer calls, both are still there.
    QTimer::singleShot(0, m_owner, [this] {
        m_scheduled = false;
        m_call();
    });
}

}  // namespace sablewick
