#pragma once

#include <QObject>

#include <functional>

namespace sablewick {

// A call made once at the next turn of the event loop, however often it was asked for before
// then: a burst of model signals (an open publishes a dozen values) redraws a view once. Nothing
// runs once `owner` has gone. Owner's thread only.
class CoalescedCall {
public:
    CoalescedCall(QObject* owner, std::function<void()> call)
        : m_owner(owner)
        , m_call(std::move(call))
    {
    }
    CoalescedCall(const CoalescedCall&) = delete;
    CoalescedCall& operator=(const CoalescedCall&) = delete;

    void schedule();

private:
    QObject* m_owner;
    std::function<void()> m_call;
    bool m_scheduled = false;
};

}  // namespace sablewick
