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

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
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

// The first line a command prints, run through the shell-less spawn of the tests.
inline std::string FirstLine(const std::vector<std::string>& p_aArgs, const std::string& p_sDisplay) {
    kxtest::TempDir io;
    const std::string exe = "/usr/bin/" + p_aArgs.front();
    kxtest::ToolResult r = kxtest::RunTool(exe, {p_aArgs.begin() + 1, p_aArgs.end()}, io.Path(), "",
                                           {{}, {{"DISPLAY", p_sDisplay}}, {}});
    return r.nStatus == 0 ? r.sOut.substr(0, r.sOut.find('\n')) : std::string();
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

} // namespace kxtest::x11
