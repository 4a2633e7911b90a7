/*
 * Runs scheduled tasks only when the test calls advance(), in order of due time and, for equal
 * times, in order of scheduling. Each task lives in a shared Entry that its Handle also holds.
 * Cancelling or dropping the handle only marks the entry, and advance() sweeps marked entries out
 * before each pick.
 */
#pragma once

#include "platform/system/TaskScheduler.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace sablewick::test {

// A scheduler in fake time: tasks run only when the test advances the clock.
class FakeScheduler final : public TaskScheduler {
public:
    std::unique_ptr<ScheduledTask> schedule(double seconds, std::function<void()> task) override
    {
        auto entry = std::make_shared<Entry>(Entry{m_now + seconds, m_nextOrder++, true, std::move(task)});
        m_entries.push_back(entry);
        // The task can run only while this handle lives, because its destructor cancels it.
        return std::make_unique<Handle>(entry);
    }

    double now() const { return m_now; }
    int pendingCount() const
    {
        return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                              [](const auto& e) { return e->pending; }));
    }

    // Moves the clock forward, running each task that falls due, in time order.
    void advance(double seconds)
    {
        const double target = m_now + seconds;
        for (;;) {
            // Entries are swept each round, because the last task run may have cancelled or added
            // entries.
            std::erase_if(m_entries, [](const auto& e) { return !e->pending; });
            auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
                return a->due < b->due || (a->due == b->due && a->order < b->order);
            });
            // The margin lets a task whose due time came from a sum such as 0.1 + 0.2, a hair
            // above 0.3, run when the clock is advanced to 0.3.
            if (next == m_entries.end() || (*next)->due > target + 1e-12)
                break;
            // The entry is held by copy, since the task may add entries and reallocate the vector.
            std::shared_ptr<Entry> entry = *next;
            // The clock never goes backward, so a task scheduled with negative seconds runs at the
            // current time.
            m_now = std::max(m_now, entry->due);
            // The entry is marked done before it runs, so the task sees itself as no longer
            // pending and the entry is swept next round.
            entry->pending = false;
            auto task = std::move(entry->task);
            task();
        }
        m_now = target;
    }

private:
    struct Entry {
        double due;
        long order;
        bool pending;
        std::function<void()> task;
    };
    class Handle final : public ScheduledTask {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
        ~Handle() override { cancel(); }
        void cancel() override { m_entry->pending = false; }
        bool isPending() const override { return m_entry->pending; }

    private:
        std::shared_ptr<Entry> m_entry;
    };

    double m_now = 0;
    long m_nextOrder = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

}  // namespace sablewick::test
