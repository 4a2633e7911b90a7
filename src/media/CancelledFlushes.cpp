#include "media/CancelledFlushes.h"

#include "media/MediaLog.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace sablewick::CancelledFlushes {
namespace {

// A stopped flush ends at its encoder's next packet: seconds at most for a slow preset at a large
// size. Longer means the disk it writes to stopped answering, which the quit does not wait on.
constexpr std::chrono::milliseconds kQuitBound(10000);

class Registry {
public:
    static Registry& instance()
    {
        static Registry registry;
        return registry;
    }

    void keep(std::unique_ptr<WorkerThread> worker)
    {
        std::lock_guard guard(m_lock);
        std::erase_if(m_kept, [](const std::unique_ptr<WorkerThread>& kept) {
            if (!kept->ended())
                return false;
            kept->join();
            return true;
        });
        m_kept.push_back(std::move(worker));
        // The application runs its post routines until none is left, so one added while another
        // waits (an export that ends cancelled while the editor's workers are waited for) still
        // runs before the application object goes.
        if (!m_joinPending && QCoreApplication::instance()) {
            qAddPostRoutine(&Registry::joinAtQuit);
            m_joinPending = true;
        }
    }

    ~Registry() { joinAll(); }

private:
    static void joinAtQuit()
    {
        Registry& registry = instance();
        {
            std::lock_guard guard(registry.m_lock);
            registry.m_joinPending = false;
        }
        registry.joinAll();
    }

    void joinAll()
    {
        std::lock_guard guard(m_lock);
        const auto deadline = std::chrono::steady_clock::now() + kQuitBound;
        for (const std::unique_ptr<WorkerThread>& kept : m_kept) {
            const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           deadline - std::chrono::steady_clock::now()),
                                       std::chrono::milliseconds(0));
            // The flush's body never looks at its worker, so a worker let go may go.
            if (!kept->stopWithin(left))
                qCWarning(lcMedia, "A cancelled export's movie flush did not end in time and is left to the end "
                                   "of the process.");
        }
        m_kept.clear();
    }

    std::mutex m_lock;
    std::vector<std::unique_ptr<WorkerThread>> m_kept;
    bool m_joinPending = false;
};

}  // namespace

void keep(std::unique_ptr<WorkerThread> worker) { Registry::instance().keep(std::move(worker)); }

}  // namespace sablewick::CancelledFlushes
