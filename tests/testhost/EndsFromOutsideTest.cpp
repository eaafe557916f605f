// Harnix ended from outside: a signal (a session ending, a terminal closed), its window
// destroyed by another client, the display gone. Each ends it as its close box does: the
// form closes and its layout is saved.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/testhost/Harnix.h"

using kxtest::Harnix;
using kxtest::HarnixResult;

namespace {

std::string Describe(const HarnixResult& p_r) {
    return "status " + std::to_string(p_r.nStatus) + "\nstdout:\n" + p_r.sOut + "stderr:\n" + p_r.sErr;
}

// Whether the process catches the signal (its handler is in place), from /proc.
bool Catches(pid_t p_nPid, int p_nSignal) {
    std::ifstream in("/proc/" + std::to_string(p_nPid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (p_nSignal - 1) & 1U) != 0;
        }
    }
    return false;
}

// The process has ended and waits to be reaped.
bool Ended(pid_t p_nPid) {
    std::ifstream in("/proc/" + std::to_string(p_nPid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    return close == std::string::npos || stat.size() < close + 3 || stat[close + 2] == 'Z';
}

// Polls a condition a while; no assertion rests on how long it took.
template <class F>
bool Eventually(F p_fn) {
    for (int i = 0; i < 600; ++i) {
        if (p_fn()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool Found(const std::string& p_sProgram) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && ::access((std::filesystem::path(dir) / p_sProgram).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// The first line a command prints, run through the shell-less spawn of the tests.
std::string FirstLine(const std::vector<std::string>& p_aArgs, const std::string& p_sDisplay) {
    kxtest::TempDir io;
    const std::string exe = "/usr/bin/" + p_aArgs.front();
    kxtest::ToolResult r = kxtest::RunTool(exe, {p_aArgs.begin() + 1, p_aArgs.end()}, io.Path(), "",
                                           {{}, {{"DISPLAY", p_sDisplay}}, {}});
    return r.nStatus == 0 ? r.sOut.substr(0, r.sOut.find('\n')) : std::string();
}

// An X server of the test's own, on a display number it picked itself.
class OwnXServer {
public:
    OwnXServer() {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        m_nPid = ::fork();
        if (m_nPid == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char buf[32] = {};
        ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
        ::close(fds[0]);
        if (n > 0) {
            m_sDisplay = ":" + std::string(buf, static_cast<size_t>(n)).substr(0, std::string(buf).find('\n'));
        }
    }
    ~OwnXServer() { Stop(); }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;
    const std::string& Display() const { return m_sDisplay; }
    // SIGKILL: the connection is lost at once, no window is destroyed first.
    void Stop(int p_nSignal = SIGTERM) {
        if (m_nPid > 0) {
            ::kill(m_nPid, p_nSignal);
            ::waitpid(m_nPid, nullptr, 0);
            m_nPid = -1;
        }
    }

private:
    pid_t m_nPid = -1;
    std::string m_sDisplay;
};

} // namespace

TEST(HarnixEnds, SigtermAndSighupCloseTheFormAsItsCloseBoxDoesAndSaveIt) {
    struct Case {
        int nSignal;
        bool bDesign;
    };
    for (const Case& c : {Case{SIGTERM, false}, Case{SIGHUP, false}, Case{SIGTERM, true}}) {
        Harnix h;
        std::vector<std::string> args{Harnix::Program().string()};
        if (c.bDesign) {
            std::filesystem::copy_file(Harnix::BuiltInForm(), h.Dir() / "Designed.kxform");
            args.insert(args.end(), {"--design", "--form", (h.Dir() / "Designed.kxform").string()});
        }
        // Without a script the window stays open until something ends the program.
        HarnixResult r = h.Spawn(args, "", {}, [&](pid_t p_nPid) {
            ASSERT_TRUE(Eventually([&] { return Catches(p_nPid, c.nSignal); }));
            ::kill(p_nPid, c.nSignal);
        });
        const std::string name = c.nSignal == SIGTERM ? "SIGTERM" : "SIGHUP";
        EXPECT_EQ(r.nStatus, 128 + c.nSignal) << name << Describe(r);
        EXPECT_NE(r.sErr.find("harnix: note: ended by " + name + ": the form was closed and saved"), std::string::npos)
            << Describe(r);
        ASSERT_TRUE(std::filesystem::exists(h.Dir() / "TestFile.dat")) << name << Describe(r);
        EXPECT_EQ(std::filesystem::file_size(h.Dir() / "TestFile.dat"), 10616u) << name;
    }
}

// On a real X display: the window destroyed by another client, then the display itself gone.
TEST(HarnixEnds, TheWindowDestroyedFromOutsideOrTheDisplayGoneEndsItAndSaves) {
    if (!Found("Xvfb") || !Found("xdotool")) {
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup installs them)";
    }
    for (const bool destroyWindow : {true, false}) {
        HarnixResult r;
        Harnix h;
        // A display another test starts at the same moment can refuse the first connection.
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::filesystem::remove(h.Dir() / "TestFile.dat");
            OwnXServer x;
            ASSERT_FALSE(x.Display().empty());
            r = h.Spawn({Harnix::Program().string()}, "", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}},
                        [&](pid_t p_nPid) {
                            std::string window;
                            bool shown = Eventually([&] {
                                if (Ended(p_nPid)) {
                                    return true; // no display after all: its status tells
                                }
                                window = FirstLine({"xdotool", "search", "--onlyvisible", "--name", "^Harnix$"},
                                                   x.Display());
                                return !window.empty();
                            });
                            if (!shown || window.empty()) {
                                return;
                            }
                            if (destroyWindow) {
                                FirstLine({"xdotool", "windowclose", window}, x.Display());
                            } else {
                                x.Stop(SIGKILL);
                            }
                        });
            if (r.nStatus != 2) {
                break;
            }
        }
        const std::string at = std::string(destroyWindow ? "window destroyed" : "display gone") + Describe(r);
        EXPECT_EQ(r.nStatus, destroyWindow ? 0 : 1) << at;
        ASSERT_TRUE(std::filesystem::exists(h.Dir() / "TestFile.dat")) << at;
        EXPECT_EQ(std::filesystem::file_size(h.Dir() / "TestFile.dat"), 10616u) << at;
        EXPECT_NE(r.sErr.find(destroyWindow ? "was destroyed from outside" : "the display connection was lost"),
                  std::string::npos)
            << at;
    }
}
