// Harnix's form with headers that carry no key, some keys, a repeated key or keys all round,
// on both backends: every keyless column is in the model and the chooser, and what the user
// sets comes back from the layout file at the next start.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/testhost/Harnix.h"

using kxtest::EBackend;
using kxtest::Harnix;
using kxtest::HarnixResult;

namespace {

struct KeyCase {
    const char* sName;
    std::vector<std::string> aKeys; // of Column1 to Column3; none: the form's header has no Key field
    std::string sModel;             // dump-model after Column2 was unticked
};

std::string Describe(const HarnixResult& p_r) {
    return "status " + std::to_string(p_r.nStatus) + "\nstdout:\n" + p_r.sOut + "stderr:\n" + p_r.sErr;
}

// The built-in form with these header keys, in the working folder.
std::string FormWithKeys(const Harnix& p_oHarnix, const std::vector<std::string>& p_aKeys) {
    nlohmann::json form = nlohmann::json::parse(std::ifstream(Harnix::BuiltInForm()));
    nlohmann::json& headers = form["controls"][0]["columnHeaders"];
    for (size_t i = 0; i < headers.size(); ++i) {
        if (p_aKeys[i].empty()) {
            headers[i].erase("Key");
        } else {
            headers[i]["Key"] = p_aKeys[i];
        }
    }
    const std::filesystem::path path = p_oHarnix.Dir() / "Keys.kxform";
    std::ofstream(path) << form.dump(2);
    return path.string();
}

std::string Row(const std::string& p_sKey, int p_nColumn, int p_nVisible, int p_nPosition) {
    return p_sKey + "\tColumn" + std::to_string(p_nColumn) + "\t" + std::to_string(p_nColumn) + "\t1440\t" +
           std::to_string(p_nVisible) + "\t" + std::to_string(p_nPosition) + "\n";
}

std::string ModelOf(const std::vector<std::string>& p_aKeys, bool p_bThird = true) {
    return Row(p_aKeys[0], 1, -1, 1) + Row(p_aKeys[1], 2, 0, 1) +
           (p_bThird ? Row(p_aKeys[2], 3, -1, 2) : "") + "end\n";
}

const std::vector<KeyCase>& Cases() {
    static const std::vector<KeyCase> cases{
        {"keyless", {"", "", ""}, ModelOf({"", "", ""})},
        {"partly_keyed", {"", "Column2", ""}, ModelOf({"", "Column2", ""})},
        // Column3 repeats Column2's key: left out of the model, and so out of the chooser.
        {"repeated", {"A", "B", "b"}, ModelOf({"A", "B", ""}, false)},
        {"keyed", {"C1", "C2", "C3"}, ModelOf({"C1", "C2", "C3"})},
    };
    return cases;
}

class KeylessForm : public ::testing::TestWithParam<std::tuple<EBackend, KeyCase>> {};

} // namespace

TEST_P(KeylessForm, EveryColumnIsInTheChooserAndTheFile) {
    const auto& [backend, c] = GetParam();
    Harnix harnix;
    const std::string form = FormWithKeys(harnix, c.aKeys);
    // Column2 hidden, parked leftmost; the others shown in their order.
    const std::string headers = "1\t" + c.aKeys[0] + "\tColumn1\t1440\t2\n" + "2\t" + c.aKeys[1] +
                                "\tColumn2\t0\t1\n" + "3\t" + c.aKeys[2] + "\tColumn3\t1440\t3\nend\n";
    HarnixResult first = harnix.Run(backend, {"--form", form},
                                    "header-rightclick Column1\nmenu \"Field Chooser...\"\n"
                                    "untick lvColumns Column2\nclick btOk\ndump\ndump-model\n");
    ASSERT_EQ(first.nStatus, 0) << Describe(first);
    EXPECT_EQ(first.sOut, headers + c.sModel);

    // The next start restores it from the layout file.
    HarnixResult next = harnix.Run(backend, {"--form", form}, "dump\ndump-model\n");
    ASSERT_EQ(next.nStatus, 0) << Describe(next);
    EXPECT_EQ(next.sOut, headers + c.sModel);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeylessForm,
                         ::testing::Combine(::testing::Values(EBackend::ebQt, EBackend::ebHeadless),
                                            ::testing::ValuesIn(Cases())),
                         [](const auto& p_info) {
                             return std::string(kxtest::BackendName(std::get<0>(p_info.param))) + "_" +
                                    std::get<1>(p_info.param).sName;
                         });
