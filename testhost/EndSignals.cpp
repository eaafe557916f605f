#include "testhost/EndSignals.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace kolvex {

namespace {

int g_aPipe[2] = {-1, -1};
int g_nFirst = 0;
volatile sig_atomic_t g_bEnding = 0;

extern "C" void OnEndSignal(int p_nSignal) {
    // Ctrl+C once more while the form closes (its save waiting for another program's lock,
    // say) ends Harnix at once, unsaved, as Ctrl+C does elsewhere.
    if (p_nSignal == SIGINT && g_bEnding != 0) {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        ::sigaction(SIGINT, &dfl, nullptr);
        ::raise(SIGINT); // delivered as this handler returns
        return;
    }
    g_bEnding = 1;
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
