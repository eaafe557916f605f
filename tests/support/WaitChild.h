#pragma once
// Waits for a child process a bounded time, so that a program that never ends fails its test
// instead of hanging the test command: past the limit the child is killed, reaped, and the
// test fails naming what it waited for.

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kxtest {

// Generous for a sanitized build on a loaded two-core machine; only a hang reaches it.
constexpr std::chrono::seconds kChildLimit{120};

// Waits until the child p_nPid ends or p_oLimit has passed since p_oStarted. True, with its
// wait status in *p_pStatus, when it ended; false when it was killed at the limit (the test
// then fails).
inline bool WaitChild(pid_t p_nPid, int* p_pStatus, const std::string& p_sWhat,
                      std::chrono::milliseconds p_oLimit = kChildLimit,
                      std::chrono::steady_clock::time_point p_oStarted = std::chrono::steady_clock::now()) {
    int status = 0;
    const auto deadline = p_oStarted + p_oLimit;
    // A process file descriptor wakes the wait the moment the child ends; a kernel without
    // them is polled.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, p_nPid, 0));
    bool ended = false;
    while (!ended) {
        const pid_t got = ::waitpid(p_nPid, &status, WNOHANG);
        if (got == p_nPid || (got < 0 && errno != EINTR)) {
            ended = true;
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left.count(), 10)));
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    if (!ended) {
        ::kill(p_nPid, SIGKILL);
        ::waitpid(p_nPid, &status, 0);
        const long long ms = p_oLimit.count();
        ADD_FAILURE() << p_sWhat << " did not end within "
                      << (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms") << ": killed";
    }
    if (p_pStatus != nullptr) {
        *p_pStatus = status;
    }
    return ended;
}

} // namespace kxtest
