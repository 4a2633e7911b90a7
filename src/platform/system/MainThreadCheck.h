#pragma once

#include <QCoreApplication>
#include <QThread>

#include <source_location>

namespace sablewick {

// Code that only the main thread may run (a model, a view, what a worker's result reaches once it
// has been handed over with postToMain) says so where it starts:
//
//     void ScreenshotModel::finishExport(...)
//     {
//         expectMainThread();
//
// Text cannot tell where code runs; this tells it as it runs. A call from any other thread is
// reported with where it was made. Where checks are strict (debug builds, and every test: the
// test programs and what they start, through SABLEWICK_THREAD_CHECKS=fatal) the process ends there,
// so that the test fails; a user's build says so once for each place and goes on.
//
// Without an application object there is no main thread to compare with, and nothing is checked.
void reportWrongThread(const std::source_location& where);

inline void expectMainThread(const std::source_location& where = std::source_location::current())
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() != application->thread())
        reportWrongThread(where);
}

// Whether a call from the wrong thread ends the process (see above); for tests to check the mode
// they run in.
bool wrongThreadIsFatal();

}  // namespace sablewick
