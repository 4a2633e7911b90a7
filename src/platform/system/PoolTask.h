#pragma once

#include <cstddef>
#include <functional>
#include <string>

class QThreadPool;

namespace sablewick {

// Text that lives as long as the program: a string literal, or another constant array of static
// storage. A task keeps its name and its fallback reason for as long as it runs, long after the
// call that started it; the constructor runs at compile time, so text of a buffer that goes
// before the task does not compile.
class StaticText {
public:
    template <std::size_t N>
    consteval StaticText(const char (&text)[N])
        : m_text(text)
    {
    }
    const char* c_str() const { return m_text; }

private:
    const char* m_text;
};

// Runs `body` as a task of `pool` under the same top as a worker thread's: whatever it throws
// ends the task there, instead of reaching Qt, which rethrows it out of the pool's thread and ends
// the process. The reason (its own words, or `otherwise`) goes to `failed`, on the pool's thread,
// as that task's failure; a `failed` that throws in turn is dropped. The pool's thread is named
// `name` while it runs the task (the system keeps 15 bytes).
//
// Every task of a pool starts here: the owner's failure path is what tells the user (a notice, a
// failed export, a failed thumbnail), so that no task ends silently with its owner waiting for it.
void startPoolTask(QThreadPool& pool, StaticText name, std::function<void()> body,
                   std::function<void(const std::string& reason)> failed,
                   StaticText otherwise = "The task stopped unexpectedly.");

// For tests that reach the failure paths: the next task started under `name` runs `fault` in
// place of its body (a fault throws, as a failing body would). One at a time; nothing else pays
// more than a look at an atomic flag.
void failNextPoolTask(const char* name, std::function<void()> fault);

}  // namespace sablewick
