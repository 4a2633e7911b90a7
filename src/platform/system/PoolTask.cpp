/*
 * Wraps each thread-pool task so that it names its thread, may be swapped for an injected test
 * fault, and hands anything thrown to the owner's failure callback. failNextPoolTask stores one
 * fault, and the first task started under the matching name takes it. An atomic flag lets every
 * other task skip the lock.
 */
#include "platform/system/PoolTask.h"

#include "platform/system/Guarded.h"
#include "platform/system/PlatformLog.h"
#include "platform/system/ThreadName.h"
#include "platform/system/WorkerThread.h"

#include <QThreadPool>

#include <atomic>
#include <optional>
#include <utility>

namespace sablewick {
namespace {

struct InjectedFault {
    std::string name;
    std::function<void()> fault;
};

// Raised after a fault is stored and lowered once it is taken, so takeFault only locks while a
// fault may be waiting.
std::atomic<bool> faultWaiting{false};

Guarded<std::optional<InjectedFault>>& injectedFault()
{
    static Guarded<std::optional<InjectedFault>> fault;
    return fault;
}

// The fault set for a task of this name, taken so that it runs once.
std::function<void()> takeFault(const char* name)
{
    if (!faultWaiting.load(std::memory_order_acquire))
        return {};
    auto fault = injectedFault().lock();
    // A task of another name leaves the fault in place for the task it targets.
    if (!*fault || (*fault)->name != name)
        return {};
    std::function<void()> taken = std::move((*fault)->fault);
    fault->reset();
    faultWaiting.store(false, std::memory_order_release);
    return taken;
}

}  // namespace

void startPoolTask(QThreadPool& pool, StaticText name, std::function<void()> body,
                   std::function<void(const std::string& reason)> failed, StaticText otherwise)
{
    pool.start([name, body = std::move(body), failed = std::move(failed), otherwise]() mutable {
        nameCurrentThread(name.c_str());
        std::function<void()> fault = takeFault(name.c_str());
        runCatchingAll([&] { fault ? fault() : body(); }, otherwise.c_str(),
                       [&](const std::string& reason) {
                           // A throw from failed is caught here and logged with the original
                           // reason, so it never escapes the pool's thread.
                           try {
                               if (failed)
                                   failed(reason);
                           } catch (...) {
                               qCWarning(lcPlatform)
                                   << "The failure of" << name.c_str() << "could not be reported:" << reason.c_str();
                           }
                       });
    });
}

void failNextPoolTask(const char* name, std::function<void()> fault)
{
    *injectedFault().lock() = InjectedFault{name, std::move(fault)};
    faultWaiting.store(true, std::memory_order_release);
}

}  // namespace sablewick
