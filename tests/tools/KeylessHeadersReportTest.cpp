// kolvex-layout show --headers with neither the layout nor the list keyed: by Index, and the
// headers beyond the layout come as new columns, named by their number.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

namespace {

kxtest::ToolResult Layout(const kxtest::TempDir& p_oDir, const std::vector<std::string>& p_aArgs,
                          const std::string& p_sInput = "") {
    return kxtest::RunTool(std::string(KX_BIN_DIR) + "/kolvex-layout", p_aArgs, p_oDir.Path(), p_sInput);
}

} // namespace

TEST(KeylessHeadersReport, HeadersBeyondAKeylessLayoutAreNewAndNamedByNumber) {
    struct Case {
        const char* sHeaders;
        std::vector<std::string> aLines; // each somewhere in the report
    };
    const Case cases[] = {
        {",",
         {"the list or the layout carries no keys, so the layout applies by Index as stored",
          "shown: header 1; hidden: header 2"}},
        {",,,",
         {"neither the list nor the layout carries keys, so the layout applies by Index and the headers "
          "beyond "
          "it come as new columns",
          "shown: header 1 header 3 header 4; hidden: header 2", "new, shown after header 1",
          "new, shown after header 3"}},
    };
    kxtest::TempDir dir;
    const std::string file = (dir.Path() / "layout.dat").string();
    // One and Two, Two hidden.
    ASSERT_EQ(Layout(dir, {"save", file, "1"},
                     R"([{"Text": "One", "Index": 1, "Visible": -1, "Position": 1},
                         {"Text": "Two", "Index": 2, "Visible": 0, "Position": 2}])")
                  .nStatus,
              0);
    for (const Case& c : cases) {
        kxtest::ToolResult shown = Layout(dir, {"show", file, "1", "--headers", c.sHeaders});
        ASSERT_EQ(shown.nStatus, 0) << c.sHeaders << ": " << shown.sErr;
        for (const std::string& line : c.aLines) {
            EXPECT_NE(shown.sOut.find(line), std::string::npos) << c.sHeaders << ": " << line << "\n"
                                                                << shown.sOut;
        }
    }
}
