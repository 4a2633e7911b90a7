#pragma once

#include <QProcess>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

namespace sablewick::test {

// Makes a program the test starts end when the test program ends, however it ends. ctest stops a
// test that runs over its time with SIGKILL: no destructor or TearDown runs then, and an
// application left behind keeps its windows and the system-wide keys on the X server that the
// next tests share. The kernel sends the signal when the thread that started the process ends,
// so the process is started from the test's main thread, as QProcess::start does.
inline void endWithTest(QProcess& process)
{
    const pid_t test = ::getpid();
    process.setChildProcessModifier([test] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test may have ended between the fork and the line above: then nobody sends it.
        if (::getppid() != test)
            ::_exit(127);
    });
}

}  // namespace sablewick::test
