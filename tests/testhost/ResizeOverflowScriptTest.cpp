// A divider dragged in Harnix to the largest Long: the list and the layout file keep the
// column's old width on both backends, and the next resize works. The headless list takes
// the width and fails to read it back (reported as error 6); Qt's header never gets there.

#include <gtest/gtest.h>

#include <string>

#include "tests/testhost/Harnix.h"

using kxtest::EBackend;
using kxtest::Harnix;
using kxtest::HarnixResult;

namespace {

class ResizeOverflowScript : public ::testing::TestWithParam<EBackend> {};

} // namespace

TEST_P(ResizeOverflowScript, TheFileKeepsTheOldWidth) {
    Harnix harnix;
    HarnixResult r = harnix.Run(GetParam(), {},
                                "header-resize Column1 2147483647\nheader-resize Column2 2000\ndump-model\n");
    const std::string model = "_Cloumn1\tColumn1\t1\t1440\t-1\t1\n"
                              "Column2\tColumn2\t2\t1995\t-1\t2\n"
                              "Column3\tColumn3\t3\t1440\t-1\t3\n"
                              "end\n";
    EXPECT_EQ(r.sOut, model) << r.sErr;
    if (GetParam() == EBackend::ebHeadless) {
        EXPECT_EQ(r.nStatus, 1);
        EXPECT_NE(r.sErr.find("Overflow (error 6)"), std::string::npos) << r.sErr;
    } else {
        EXPECT_EQ(r.nStatus, 0) << r.sErr;
    }
    // The file holds what the list showed at the end.
    HarnixResult next = harnix.Run(GetParam(), {}, "dump-model\n");
    ASSERT_EQ(next.nStatus, 0) << next.sErr;
    EXPECT_EQ(next.sOut, model);
}

INSTANTIATE_TEST_SUITE_P(Backends, ResizeOverflowScript,
                         ::testing::Values(EBackend::ebQt, EBackend::ebHeadless),
                         [](const auto& p_info) { return std::string(kxtest::BackendName(p_info.param)); });
