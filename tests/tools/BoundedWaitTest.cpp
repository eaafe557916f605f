// A program a test runs that never ends is killed at the run's limit, and the test fails
// naming it, instead of hanging the test command.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <unistd.h>

#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitChild.h"

namespace {

TEST(BoundedWait, AProgramPastItsLimitIsKilledAndTheTestFailsNamingIt) {
    kxtest::TempDir dir;
    pid_t seen = 0;
    kxtest::ToolResult r;
    kxtest::RunPlace place{{}, {}, [&](pid_t p_nPid) { seen = p_nPid; }, std::chrono::milliseconds(300)};
    EXPECT_NONFATAL_FAILURE(r = kxtest::RunTool("/bin/sleep", {"1000"}, dir.Path(), "", place),
                            "sleep did not end within 300 ms: killed");
    EXPECT_EQ(r.nStatus, -1);
    ASSERT_GT(seen, 0);
    EXPECT_EQ(::kill(seen, 0), -1) << "still there";
    EXPECT_EQ(errno, ESRCH);
}

TEST(BoundedWait, AChildThatEndsInTimeIsReapedWithItsStatus) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::_exit(7);
    }
    int status = 0;
    ASSERT_TRUE(kxtest::WaitChild(pid, &status, "the child"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

} // namespace
