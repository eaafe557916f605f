// Ctrl+C in the terminal that started Harnix: it ends as SIGTERM ends it, the form closed and
// its layout saved, on both backends.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/testhost/Harnix.h"
#include "tests/testhost/OnX11.h"

using kxtest::EBackend;
using kxtest::Harnix;
using kxtest::HarnixResult;
using kxtest::x11::Describe;
using kxtest::x11::Eventually;

namespace {

// The process has its handler for the signal in place (/proc's caught-signal mask).
bool HasHandler(pid_t p_nPid, int p_nSignal) {
    std::ifstream in("/proc/" + std::to_string(p_nPid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            return (std::stoull(line.substr(7), nullptr, 16) >> (p_nSignal - 1) & 1U) != 0;
        }
    }
    return false;
}

// The process waits for a file lock (a "->" line of /proc/locks names its waiters).
bool WaitsForALock(pid_t p_nPid) {
    std::ifstream in("/proc/locks");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string number, arrow, kind, mode, access, pid;
        words >> number >> arrow >> kind >> mode >> access >> pid;
        if (arrow == "->" && pid == std::to_string(p_nPid)) {
            return true;
        }
    }
    return false;
}

// The signal is still waiting to be handled (/proc's pending masks).
bool Pending(pid_t p_nPid, int p_nSignal) {
    std::ifstream in("/proc/" + std::to_string(p_nPid) + "/status");
    bool pending = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
            pending = pending || (std::stoull(line.substr(7), nullptr, 16) >> (p_nSignal - 1) & 1U) != 0;
        }
    }
    return pending;
}

} // namespace

// Headless, the script runs at once: the signal is sent while Harnix waits for the layout
// file's lock as the form loads, which holds it there; an empty layout file has no layout,
// so that the 10616 bytes after the end are the end's save.
TEST(HarnixCtrlC, ASignalEndsTheFormAsItsCloseBoxDoesAndSavesOnBothBackends) {
    struct Case {
        EBackend eBackend;
        int nSignal;
        const char* sName;
    };
    for (const Case& c :
         {Case{EBackend::ebHeadless, SIGINT, "SIGINT"}, Case{EBackend::ebHeadless, SIGTERM, "SIGTERM"},
          Case{EBackend::ebQt, SIGINT, "SIGINT"}}) {
        const std::string at = std::string(kxtest::BackendName(c.eBackend)) + " " + c.sName;
        Harnix h;
        const std::filesystem::path file = h.Dir() / "TestFile.dat";
        std::vector<std::string> args{Harnix::Program().string()};
        int lock = -1;
        if (c.eBackend == EBackend::ebHeadless) {
            args.insert(args.end(), {"--headless", "--script", "-"});
            lock = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(lock, 0) << at;
            ASSERT_EQ(::flock(lock, LOCK_EX), 0) << at;
        }
        std::string waited;
        // Without a script, the Qt window stays open until something ends Harnix.
        HarnixResult r = h.Spawn(args, "header-resize Column1 3000\n", {}, [&](pid_t p_nPid) {
            const bool ready = Eventually(
                [&] { return HasHandler(p_nPid, c.nSignal) && (lock < 0 || WaitsForALock(p_nPid)); });
            if (!ready) {
                waited = !HasHandler(p_nPid, c.nSignal) ? std::string("Harnix's handler of ") + c.sName
                                                        : "Harnix waiting for the layout file's lock";
                ::kill(p_nPid, SIGKILL);
                return;
            }
            ::kill(p_nPid, c.nSignal);
            if (lock >= 0) {
                ::close(lock); // the load goes on, and the script stops before its first action
                lock = -1;
            }
        });
        if (lock >= 0) {
            ::close(lock);
        }
        ASSERT_TRUE(waited.empty()) << at << ": never saw " << waited << "\n" << Describe(r);
        EXPECT_EQ(r.nStatus, 128 + c.nSignal) << at << Describe(r);
        EXPECT_EQ(kxtest::Count(r.sErr, std::string("harnix: note: ended by ") + c.sName +
                                            ": the form was closed and saved"),
                  1)
            << at << Describe(r);
        EXPECT_EQ(r.sErr.find("error"), std::string::npos) << at << Describe(r);
        ASSERT_TRUE(std::filesystem::exists(file)) << at;
        EXPECT_EQ(std::filesystem::file_size(file), 10616u) << at << Describe(r);
    }
}

// A form's end that cannot finish (its save waits for a lock another program holds) is no
// trap: Ctrl+C once more ends Harnix at once, by the signal, saving nothing.
TEST(HarnixCtrlC, ASecondCtrlCEndsAtOnceWithoutSaving) {
    Harnix h;
    const std::filesystem::path file = h.Dir() / "TestFile.dat";
    const int lock = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    std::string waited;
    HarnixResult r =
        h.Spawn({Harnix::Program().string(), "--headless", "--script", "-"}, "", {}, [&](pid_t p_nPid) {
            if (!Eventually([&] { return HasHandler(p_nPid, SIGINT) && WaitsForALock(p_nPid); })) {
                waited = "Harnix waiting for the layout file's lock";
            } else {
                ::kill(p_nPid, SIGINT);
                // Handled (no longer pending), the first one leaves Harnix waiting for the lock.
                if (!Eventually([&] { return !Pending(p_nPid, SIGINT) && WaitsForALock(p_nPid); })) {
                    waited = "the first SIGINT handled";
                } else {
                    ::kill(p_nPid, SIGINT);
                    if (!Eventually([&] { return kxtest::x11::Ended(p_nPid); })) {
                        waited = "Harnix's end after the second SIGINT";
                    }
                }
            }
            if (!waited.empty()) {
                ::kill(p_nPid, SIGKILL);
            }
        });
    ::close(lock);
    ASSERT_TRUE(waited.empty()) << "never saw " << waited << "\n" << Describe(r);
    EXPECT_EQ(r.nStatus, -1) << Describe(r); // ended by the signal
    EXPECT_EQ(r.sErr.find("the form was closed and saved"), std::string::npos) << Describe(r);
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
}
