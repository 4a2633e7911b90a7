#pragma once

#include <functional>
#include <memory>

namespace sablewick {

// The desktop's ways of ending a program: SIGTERM at a logout or a shutdown and from `kill`, SIGHUP
// when its terminal or session goes, SIGINT from Ctrl+C in a terminal. Left to their default
// action they end the process at once, whatever it holds. While one of these lives, the first of
// them is handed to `ended` on the main thread instead, from its event loop: the handler itself
// only writes the signal's number to a pipe, which is all a signal handler may safely do.
//
// The first signal puts back the default action of all three, so a second one ends the process as
// before, whatever the first is still doing: a program that hangs on its way out can still be
// ended the ordinary way.
//
// A signal the process was started to ignore (SIGHUP under nohup) is left ignored. One per process
// (a signal's action is the process's); made and destroyed on the main thread.
class TerminationSignals final {
public:
    using Handler = std::function<void(int signalNumber)>;

    explicit TerminationSignals(Handler ended);
    // Puts the actions back as they were, for a signal that comes later.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether the signals are watched: false when the pipe could not be made, which is logged.
    bool isWatching() const;

    // "SIGTERM", "SIGHUP" or "SIGINT", for the log.
    static const char* name(int signalNumber);

private:
    struct Watch;
    std::unique_ptr<Watch> m_watch;
};

}  // namespace sablewick
