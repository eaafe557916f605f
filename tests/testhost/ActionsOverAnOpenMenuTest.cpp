// While the popup menu is open, the actions that only read (dump, dump-model) still run, and
// every action on the active window is refused with its line: the menu takes the input.

#include <gtest/gtest.h>

#include <string>

#include "tests/testhost/Harnix.h"

using kxtest::EBackend;
using kxtest::Harnix;
using kxtest::HarnixResult;

namespace {

class ActionsOverAnOpenMenu : public ::testing::TestWithParam<EBackend> {};

const std::string kOpen = "header-rightclick Column1\n";

TEST_P(ActionsOverAnOpenMenu, ReadingRunsAndActingOnTheWindowIsRefused) {
    {
        Harnix harnix;
        const HarnixResult r = harnix.Run(GetParam(), {}, kOpen + "dump\ndump-model\nmenu-dismiss\n");
        EXPECT_EQ(r.nStatus, 0) << r.sErr;
        EXPECT_NE(r.sOut.find("1\t_Cloumn1\tColumn1\t1440\t1\n"), std::string::npos) << r.sOut;
        // The dump line checked above has 1440 after Column1, so this text, with a 1 and a tab
        // there, cannot match it: it takes the output of dump-model to satisfy it.
        EXPECT_NE(r.sOut.find("_Cloumn1\tColumn1\t1\t"), std::string::npos) << r.sOut;
    }
    // Whatever the target, the error expected is the menu's, so an action that complained about
    // its target first, say a missing item, would fail here.
    const char* onTheWindow[] = {
        "header-rightclick Column2",
        "header-leftdown Column2",
        "header-resize Column2 1000",
        "header-drag Column2 1",
        "tick ListView1 x",
        "untick ListView1 x",
        "select ListView1 x",
        "click OK",
        "type Text1 x",
        "key ListView1 13",
        "press ListView1 F4",
        "properties",
        "tab General",
        "close",
    };
    for (const char* action : onTheWindow) {
        Harnix harnix;
        const HarnixResult r = harnix.Run(GetParam(), {}, kOpen + action + "\n");
        EXPECT_EQ(r.nStatus, 1) << action;
        EXPECT_NE(
            r.sErr.find(
                "harnix: error: script line 2: a popup menu is open: only menu and menu-dismiss act on it"),
            std::string::npos)
            << action << "\n"
            << r.sErr;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ActionsOverAnOpenMenu,
                         ::testing::Values(EBackend::ebQt, EBackend::ebHeadless),
                         [](const auto& p_info) { return std::string(kxtest::BackendName(p_info.param)); });

} // namespace
