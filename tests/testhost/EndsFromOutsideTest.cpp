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
#include "tests/testhost/OnX11.h"

using kxtest::Harnix;
using kxtest::HarnixResult;
using namespace kxtest::x11;

namespace {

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
        Harnix h;
        OwnXServer x;
        ASSERT_FALSE(x.Display().empty());
        HarnixResult r =
            h.Spawn({Harnix::Program().string()}, "", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}},
                    [&](pid_t p_nPid) {
                        // Ended first (no display after all): its status tells.
                        const std::string window = HarnixWindow(p_nPid, x.Display());
                        if (window.empty()) {
                            return;
                        }
                        if (destroyWindow) {
                            FirstLine({"xdotool", "windowclose", window}, x.Display());
                        } else {
                            x.Stop(SIGKILL);
                        }
                    });
        const std::string at = std::string(destroyWindow ? "window destroyed: " : "display gone: ") + Describe(r) +
                               "Xvfb said:\n" + x.Log();
        EXPECT_EQ(r.nStatus, destroyWindow ? 0 : 1) << at;
        ASSERT_TRUE(std::filesystem::exists(h.Dir() / "TestFile.dat")) << at;
        EXPECT_EQ(std::filesystem::file_size(h.Dir() / "TestFile.dat"), 10616u) << at;
        EXPECT_NE(r.sErr.find(destroyWindow ? "was destroyed from outside" : "the display connection was lost"),
                  std::string::npos)
            << at;
    }
}
