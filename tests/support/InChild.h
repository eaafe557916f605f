#pragma once
// Runs a check in a forked child, as the unprivileged user "nobody" when asked and we are
// root, so that the system itself refuses what file modes forbid (root ignores them).

#include <functional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/WaitChild.h"

namespace kxtest {

// The child's status when it could not drop root.
constexpr int kCannotDropRoot = 99;

// Returns the child's exit status: 0 when every check held, else the number of the first that
// failed; 200 when it did not exit normally (killed at the time limit, say).
inline int InChild(const std::function<int()>& p_fn, bool p_bUnprivileged) {
    pid_t pid = fork();
    if (pid == 0) {
        if (p_bUnprivileged && geteuid() == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
                _exit(kCannotDropRoot);
            }
        }
        int rc = 1000;
        try {
            rc = p_fn();
        } catch (...) {
        }
        _exit(rc);
    }
    int status = 0;
    if (!WaitChild(pid, &status, "the forked check")) {
        return 200;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

} // namespace kxtest
