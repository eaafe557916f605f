// kolvex-layout save and load with columns that carry no key: each is a column of its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

namespace {

kxtest::ToolResult Layout(const kxtest::TempDir& p_oDir, const std::vector<std::string>& p_aArgs,
                          const std::string& p_sInput = "") {
    return kxtest::RunTool(std::string(KX_BIN_DIR) + "/kolvex-layout", p_aArgs, p_oDir.Path(), p_sInput);
}

} // namespace

// Saves each set of columns under key 0 and loads it back under key 1, the key that a new file's
// first layout gets. Columns without a key must all survive in their order, while a real key may
// occur once.
TEST(KeylessLayoutTool, SaveTakesKeylessColumnsAndStillRefusesARepeatedKey) {
    struct Case {
        const char* sWhat;
        std::string sColumns;
        int nStatus;
        std::vector<std::string> aLoaded; // Text/Key of each column, on success
    };
    // In the last case "a" repeats "A", since keys are compared without regard to case. The
    // keyless column between them still counts, so the message names column 3.
    const Case cases[] = {
        {"keyless",
         R"([{"Text": "One"}, {"Text": "Two"}, {"Key": "", "Text": "Three"}])",
         0,
         {"One/", "Two/", "Three/"}},
        // Only spaces load as an empty key: no key either.
        {"blank keys", R"([{"Key": "  ", "Text": "One"}, {"Key": " ", "Text": "Two"}])", 0, {"One/", "Two/"}},
        {"partly keyed",
         R"([{"Text": "One"}, {"Key": "B", "Text": "Two"}, {"Text": "Three"}])",
         0,
         {"One/", "Two/B", "Three/"}},
        {"a repeated key",
         R"([{"Key": "A", "Text": "One"}, {"Text": "Two"}, {"Key": "a", "Text": "Three"}])",
         1,
         {}},
    };
    for (const Case& c : cases) {
        // A new directory for each case means that the layout file does not exist yet, so key 0
        // leads to key 1 every time.
        kxtest::TempDir dir;
        const std::string file = (dir.Path() / "layout.dat").string();
        kxtest::ToolResult saved = Layout(dir, {"save", file, "0"}, c.sColumns);
        EXPECT_EQ(saved.nStatus, c.nStatus) << c.sWhat << ": " << saved.sErr;
        if (c.nStatus != 0) {
            EXPECT_NE(saved.sErr.find("column 3: key \"a\""), std::string::npos)
                << c.sWhat << ": " << saved.sErr;
            // A refused save leaves nothing to load, so the rest of the loop body is for
            // successful cases.
            continue;
        }
        kxtest::ToolResult loaded = Layout(dir, {"load", file, "1", "--json"});
        ASSERT_EQ(loaded.nStatus, 0) << c.sWhat << ": " << loaded.sErr;
        std::vector<std::string> texts;
        // Text and key are joined with a slash, so "One/" stands for a column whose key came back
        // empty and "Two/B" for one that kept its key.
        for (const auto& col : nlohmann::json::parse(loaded.sOut)) {
            texts.push_back(col["Text"].get<std::string>() + "/" + col["Key"].get<std::string>());
        }
        EXPECT_EQ(texts, c.aLoaded) << c.sWhat;
    }
}
