#pragma once
// What Harnix's tests on a real X display share: an X server of the test's own, polling
// without timing, and running the X tools (xdotool) against that display.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitChild.h"
#include "tests/testhost/Harnix.h"

namespace kxtest::x11 {

inline std::string Describe(const kxtest::HarnixResult& p_r) {
    return "status " + std::to_string(p_r.nStatus) + "\nstdout:\n" + p_r.sOut + "stderr:\n" + p_r.sErr;
}

// The process has ended and waits to be reaped.
inline bool Ended(pid_t p_nPid) {
    std::ifstream in("/proc/" + std::to_string(p_nPid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    return close == std::string::npos || stat.size() < close + 3 || stat[close + 2] == 'Z';
}

// Polls a condition for up to 60 s, however long each look takes (each may run an X tool);
// no assertion rests on how long it took.
template <class F>
bool Eventually(F p_fn) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
        if (p_fn()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

inline bool Found(const std::string& p_sProgram) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && ::access((std::filesystem::path(dir) / p_sProgram).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// The lines a command prints, run through the shell-less spawn of the tests; none when it
// failed.
inline std::vector<std::string> Lines(const std::vector<std::string>& p_aArgs, const std::string& p_sDisplay) {
    kxtest::TempDir io;
    const std::string exe = "/usr/bin/" + p_aArgs.front();
    kxtest::ToolResult r = kxtest::RunTool(exe, {p_aArgs.begin() + 1, p_aArgs.end()}, io.Path(), "",
                                           {{}, {{"DISPLAY", p_sDisplay}}, {}});
    std::vector<std::string> lines;
    std::stringstream out(r.nStatus == 0 ? r.sOut : std::string());
    for (std::string line; std::getline(out, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The first line a command prints.
inline std::string FirstLine(const std::vector<std::string>& p_aArgs, const std::string& p_sDisplay) {
    const std::vector<std::string> lines = Lines(p_aArgs, p_sDisplay);
    return lines.empty() ? std::string() : lines.front();
}

// Harnix's main window on the display once it is shown; empty when the program ended first.
inline std::string HarnixWindow(pid_t p_nPid, const std::string& p_sDisplay) {
    std::string window;
    Eventually([&] {
        if (Ended(p_nPid)) {
            return true;
        }
        window = FirstLine({"xdotool", "search", "--onlyvisible", "--name", "^Harnix$"}, p_sDisplay);
        return !window.empty();
    });
    return window;
}

// An X server of the test's own, on a display number it picked itself. Its messages are kept
// (Log) for a test that cannot reach it. -noreset: a server resets when its last client
// leaves, and refuses the connections made meanwhile; the tests' own X tools (each a client
// that comes and goes while Harnix starts) would otherwise make Harnix's first one fail.
class OwnXServer {
public:
    // How long the server may take to say its display number.
    static constexpr int kStartLimitMs = 60000;

    OwnXServer() {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        const std::string log = m_oLogDir.File("Xvfb.log");
        m_nPid = ::fork();
        if (m_nPid == 0) {
            ::close(fds[0]);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 2);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // A server that never says its number (stuck, or gone without closing the pipe) is
        // given up at the limit: the test then fails on the empty display.
        std::string said;
        pollfd p{fds[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
        while (said.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
            char buf[32];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            said.append(buf, static_cast<size_t>(n));
        }
        ::close(fds[0]);
        if (said.find('\n') != std::string::npos) {
            m_sDisplay = ":" + said.substr(0, said.find('\n'));
        } else {
            ADD_FAILURE() << "Xvfb did not say its display within " << kStartLimitMs / 1000 << " s: " << Log();
        }
    }
    ~OwnXServer() { Stop(); }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;
    const std::string& Display() const { return m_sDisplay; }
    std::string Log() const { return kxtest::ReadText(m_oLogDir.Path() / "Xvfb.log"); }
    // SIGKILL: the connection is lost at once, no window is destroyed first. A server that
    // does not end on SIGTERM is killed at the time limit.
    void Stop(int p_nSignal = SIGTERM) {
        if (m_nPid > 0) {
            ::kill(m_nPid, p_nSignal);
            kxtest::WaitChild(m_nPid, nullptr, "Xvfb " + m_sDisplay);
            m_nPid = -1;
        }
    }

private:
    kxtest::TempDir m_oLogDir;
    pid_t m_nPid = -1;
    std::string m_sDisplay;
};

} // namespace kxtest::x11
