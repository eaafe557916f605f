#include "testhost/EndSignals.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace kolvex {

namespace {

int g_aPipe[2] = {-1, -1};
int g_nFirst = 0;

extern "C" void OnEndSignal(int p_nSignal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(p_nSignal);
    // A full pipe already holds a signal: losing this one changes nothing.
    [[maybe_unused]] ssize_t n = ::write(g_aPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

int InstallEndSignals() {
    if (g_aPipe[0] >= 0) {
        return g_aPipe[0];
    }
    if (::pipe2(g_aPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_aPipe[0] = g_aPipe[1] = -1;
        return -1;
    }
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    return g_aPipe[0];
}

int EndSignal() {
    if (g_aPipe[0] < 0) {
        return 0;
    }
    unsigned char byte = 0;
    while (::read(g_aPipe[0], &byte, 1) == 1) {
        if (g_nFirst == 0) {
            g_nFirst = byte;
        }
    }
    return g_nFirst;
}

std::string EndSignalName(int p_nSignal) {
    switch (p_nSignal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    default:
        return "signal " + std::to_string(p_nSignal);
    }
}

} // namespace kolvex
