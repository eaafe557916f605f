// The sample user that scripts/run names where there is no display: the script it names
// exists and plays on both backends, and what it did is kept for the next start.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/testhost/Harnix.h"

using kxtest::EBackend;
using kxtest::Harnix;
using kxtest::HarnixResult;

namespace {

const std::filesystem::path kSource(KX_SOURCE_DIR);

// The script that scripts/run's advice names (its first "--script FILE"), from the source
// folder as the advice is followed.
std::filesystem::path AdvisedScript() {
    kxtest::TempDir io;
    // Without a display the script says how to go on and stops before building anything.
    kxtest::ToolResult advice =
        kxtest::RunTool((kSource / "scripts" / "run").string(), {}, io.Path(), "",
                        {kSource, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, {}});
    EXPECT_EQ(advice.nStatus, 2) << advice.sErr;
    const std::string option = "--script ";
    const size_t at = advice.sErr.find(option);
    if (at == std::string::npos) {
        ADD_FAILURE() << "the advice names no script:\n" << advice.sErr;
        return {};
    }
    const size_t from = at + option.size();
    const size_t end = advice.sErr.find_first_of(" \n", from);
    return kSource / advice.sErr.substr(from, end - from);
}

} // namespace

TEST(SampleScript, TheScriptTheNoDisplayAdviceNamesPlaysOnBothBackends) {
    const std::filesystem::path script = AdvisedScript();
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(std::filesystem::is_regular_file(script)) << script;
    // Column2 hidden through the chooser (parked first, width 0), Column1's divider dragged.
    const std::string played = "1\t_Cloumn1\tColumn1\t2400\t2\n"
                               "2\tColumn2\tColumn2\t0\t1\n"
                               "3\tColumn3\tColumn3\t1440\t3\n"
                               "end\n";
    for (const EBackend backend : {EBackend::ebHeadless, EBackend::ebQt}) {
        const std::string at = kxtest::BackendName(backend);
        Harnix h;
        std::vector<std::string> args{Harnix::Program().string(), "--script", script.string()};
        if (backend == EBackend::ebHeadless) {
            args.insert(args.begin() + 1, "--headless");
        }
        HarnixResult first = h.Spawn(args, "");
        EXPECT_EQ(first.nStatus, 0) << at << "\n" << first.sErr;
        EXPECT_EQ(first.sOut, played) << at << "\n" << first.sErr;
        // The next start shows the list as the sample user left it.
        HarnixResult next = h.Run(backend, {}, "dump\n");
        EXPECT_EQ(next.nStatus, 0) << at << "\n" << next.sErr;
        EXPECT_EQ(next.sOut, played) << at;
    }
}
