#include "process_start.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace orvane {

namespace {

volatile std::sig_atomic_t caughtSignal = 0;
int pipeEnds[2] = {-1, -1};

constexpr int TerminationSignals[] = {
    SIGTERM,
    SIGINT,
#ifndef _WIN32
    SIGHUP,
#endif
};

#ifndef _WIN32
extern "C" void noteTerminationSignal(int signal)
{
    // The handler can interrupt code that is about to check errno, so the value is put back after
    // write.
    const int savedErrno = errno;
    if (caughtSignal == 0)
        caughtSignal = signal;
    const char byte = static_cast<char>(signal);
    // Non-blocking: a full pipe already says enough.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}
#endif

} // namespace

#ifdef _WIN32

void openClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) == -1) {
            int opened = -1;
            _sopen_s(&opened, "NUL", fd == 0 ? _O_RDONLY : _O_WRONLY, _SH_DENYNO, 0);
        }
    }
}

extern "C" void noteWindowsTerminationSignal(int signal)
{
    if (caughtSignal == 0)
        caughtSignal = signal;
    // The Windows runtime resets the action to the default before calling the handler, so it is
    // installed again.
    std::signal(signal, noteWindowsTerminationSignal);
}

void catchTerminationSignals()
{
    for (int signal : TerminationSignals)
        std::signal(signal, noteWindowsTerminationSignal);
}

int terminationDescriptor() { return -1; }

void drainTerminationDescriptor() {}

#else

void openClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is fd itself, since those below it are open. Standard
        // output gets the null device opened for reading only: results written there fail
        // (EBADF) and are reported, as on a full disk, instead of vanishing as a success.
        // Messages to a closed standard error have nowhere to go and are dropped.
        const int opened = ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void catchTerminationSignals()
{
    // A repeated call keeps the first pipe. The pipe comes before the handlers because they write
    // to it; if it fails, the signals keep their previous actions.
    if (pipeEnds[0] < 0) {
        if (::pipe(pipeEnds) != 0)
            return;
        // Non-blocking ends also let the drain loop stop at an empty pipe; close-on-exec keeps the
        // pipe out of programs started later.
        for (int end : pipeEnds) {
            ::fcntl(end, F_SETFD, FD_CLOEXEC);
            ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
        }
    }
    struct sigaction action
    {};
    action.sa_handler = noteTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : TerminationSignals)
        ::sigaction(signal, &action, nullptr);
}

int terminationDescriptor() { return pipeEnds[0]; }

void drainTerminationDescriptor()
{
    char bytes[64];
    while (pipeEnds[0] >= 0 && ::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
    }
}

#endif

int caughtTerminationSignal() { return caughtSignal; }

void startDesktopProcess()
{
    openClosedStandardDescriptors();
    catchTerminationSignals();
}

void endAsBySignal(int signal)
{
    std::signal(signal, SIG_DFL);
#ifndef _WIN32
    // A blocked signal would only stay pending when raised.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
#endif
    std::raise(signal);
    // Reached only when raise did not end the process; signal 15 gives status 143.
    std::_Exit(128 + signal);
}

} // namespace orvane
