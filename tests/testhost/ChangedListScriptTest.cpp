// A stored form whose list a program's next version changed (tests/fixtures: OrdersBefore has
// Name Street City Zip Phone; OrdersAfter has Name City Street Country Zip) run by Harnix on
// both backends: the user's layout, saved on the first list, follows the columns' keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/testhost/Harnix.h"

using kxtest::EBackend;
using kxtest::Harnix;
using kxtest::HarnixResult;

namespace {

std::string Fixture(const char* p_sName) {
    return (std::filesystem::path(KX_SOURCE_DIR) / "tests" / "fixtures" / p_sName).string();
}

std::string Describe(const HarnixResult& p_r) {
    return "status " + std::to_string(p_r.nStatus) + "\nstdout:\n" + p_r.sOut + "stderr:\n" + p_r.sErr;
}

class ChangedListScript : public ::testing::TestWithParam<EBackend> {
protected:
    HarnixResult Run(const char* p_sForm, const std::string& p_sScript) const {
        return m_oHarnix.Run(GetParam(), {"--form", Fixture(p_sForm)}, p_sScript);
    }
    std::vector<unsigned char> Layout() const { return kxtest::ReadBytes((m_oHarnix.Dir() / "Orders.dat").string()); }

    Harnix m_oHarnix;
};

} // namespace

TEST_P(ChangedListScript, TheSavedLayoutFollowsTheColumnsKeysIntoTheChangedList) {
    // City hidden, Zip moved up behind Name, Name widened: shown Name Zip Street Phone.
    HarnixResult first = Run("OrdersBefore.kxform", "header-rightclick Name\n"
                                                    "menu \"Field Chooser...\"\n"
                                                    "untick lvColumns City\n"
                                                    "select lvColumns Zip\n"
                                                    "click btUp\n"
                                                    "click btUp\n"
                                                    "click btOk\n"
                                                    "header-resize Name 2000\n"
                                                    "dump\n");
    ASSERT_EQ(first.nStatus, 0) << Describe(first);
    const std::string saved = "1\tName\tName\t1995\t2\n"
                              "2\tStreet\tStreet\t1440\t4\n"
                              "3\tCity\tCity\t0\t1\n"
                              "4\tZip\tZip\t1440\t3\n"
                              "5\tPhone\tPhone\t1440\t5\n"
                              "end\n";
    EXPECT_EQ(first.sOut, saved);
    const std::vector<unsigned char> bytes = Layout();

    // The same list again: the same layout, and the same bytes in the file after its save.
    HarnixResult again = Run("OrdersBefore.kxform", "dump\n");
    ASSERT_EQ(again.nStatus, 0) << Describe(again);
    EXPECT_EQ(again.sOut, saved);
    EXPECT_EQ(Layout(), bytes);

    // City and Street swapped, Country new after Street, Phone gone: every column kept its
    // width, hidden state and place; Country shows after Street, its left neighbour.
    HarnixResult changed = Run("OrdersAfter.kxform", "dump\n");
    ASSERT_EQ(changed.nStatus, 0) << Describe(changed);
    EXPECT_EQ(changed.sOut, "1\tName\tName\t1995\t2\n"
                            "2\tCity\tCity\t0\t1\n"
                            "3\tStreet\tStreet\t1440\t4\n"
                            "4\tCountry\tCountry\t1440\t5\n"
                            "5\tZip\tZip\t1440\t3\n"
                            "end\n");

    // Phone waited in the file: back on the first list, it is where the user left it.
    HarnixResult back = Run("OrdersBefore.kxform", "dump\n");
    ASSERT_EQ(back.nStatus, 0) << Describe(back);
    EXPECT_EQ(back.sOut, saved);
}

INSTANTIATE_TEST_SUITE_P(Backends, ChangedListScript, ::testing::Values(EBackend::ebQt, EBackend::ebHeadless),
                         [](const auto& p_info) { return std::string(kxtest::BackendName(p_info.param)); });
