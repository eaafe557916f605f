// A layout that cannot be saved is never a quiet success: a registry value that should name
// the layout file but is not set yet, and a save that fails at the form's end, are each told
// once, in words that say what was not saved, where, why, and how to mend it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/testhost/Harnix.h"
#include "tests/testhost/OnX11.h"

using kxtest::EBackend;
using kxtest::Harnix;
using kxtest::HarnixResult;
using kxtest::x11::Describe;

namespace {

const std::string kLocation = "HKEY_CURRENT_USER\\Software\\KolvexOrders\\LayoutFile";
const std::string kMend =
    "kolvex-reg add \"HKEY_CURRENT_USER\\Software\\KolvexOrders\" /v LayoutFile /d FILE";

const std::string kHideColumn2 = "header-rightclick Column1\n"
                                 "menu \"Field Chooser...\"\n"
                                 "untick lvColumns Column2\n"
                                 "click btOk\n";

// Harnix's error lines, without what Qt may add on stderr.
std::vector<std::string> ErrorLines(const std::string& p_sErr) {
    std::vector<std::string> lines;
    std::istringstream in(p_sErr);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("harnix: error: ", 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

class LayoutNotSaved : public ::testing::TestWithParam<EBackend> {
protected:
    // The built-in form, its layout file named by the registry value kLocation.
    std::filesystem::path FormFromRegistry() const {
        nlohmann::json form = nlohmann::json::parse(std::ifstream(Harnix::BuiltInForm()));
        for (nlohmann::json& control : form["controls"]) {
            if (control["class"] == "Kolvex.QzListAddon") {
                control["properties"]["IniFile"] = kLocation;
                control["properties"]["PathFromReg"] = true;
            }
        }
        const std::filesystem::path path = m_oHarnix.Dir() / "FromRegistry.kxform";
        std::ofstream(path) << form.dump(2);
        return path;
    }
    HarnixResult Run(const std::vector<std::string>& p_aArgs, const std::string& p_sScript) const {
        return m_oHarnix.Run(GetParam(), p_aArgs, p_sScript, {{"KOLVEX_REGISTRY", Store()}});
    }
    std::string Store() const { return (m_oIo.Path() / "registry.db").string(); }

    kxtest::TempDir m_oIo;
    Harnix m_oHarnix;
};

} // namespace

TEST_P(LayoutNotSaved, AMissingRegistryValueIsToldAtTheLoadAndAtTheSaveAndItsAdviceMendsIt) {
    const std::string form = FormFromRegistry().string();
    HarnixResult r = Run({"--form", form}, kHideColumn2);
    EXPECT_EQ(r.nStatus, 1) << Describe(r);
    const std::vector<std::string> errors = ErrorLines(r.sErr);
    ASSERT_EQ(errors.size(), 2u) << Describe(r);
    EXPECT_EQ(
        errors[0],
        "harnix: error: QzListAddon1 on frmTestHost: The column layout under key 1 was not loaded: "
        "the registry value " +
            kLocation +
            ", which names the layout file, does not exist or "
            "holds no path, so the list shows its designed columns and nothing is saved. Set it with: " +
            kMend + " (error 76)")
        << Describe(r);
    // The chooser's OK tried to save; the form's end, failing alike, adds nothing.
    EXPECT_NE(errors[1].find(
                  ": The column layout under key 1 was not saved: the registry value " + kLocation +
                  ", which names the layout file, does not exist or holds no path. Set it with: " + kMend +
                  " (error 76)"),
              std::string::npos)
        << Describe(r);
    EXPECT_FALSE(std::filesystem::exists(m_oHarnix.Dir() / "TestFile.dat"));

    // What the message says to do, done: the next run saves where the value points.
    const std::filesystem::path layout = m_oIo.Path() / "orders.layout";
    std::string mend = kMend;
    mend.replace(mend.find("FILE"), 4, "'" + layout.string() + "'");
    const std::string shell =
        "KOLVEX_REGISTRY='" + Store() + "' '" + std::string(KX_BIN_DIR) + "/'" + mend + " >/dev/null";
    ASSERT_EQ(std::system(shell.c_str()), 0) << shell;
    HarnixResult mended = Run({"--form", form}, kHideColumn2);
    EXPECT_EQ(mended.nStatus, 0) << Describe(mended);
    EXPECT_TRUE(ErrorLines(mended.sErr).empty()) << Describe(mended);
    EXPECT_TRUE(std::filesystem::exists(layout));
    HarnixResult next = Run({"--form", form}, "dump\n");
    EXPECT_NE(next.sOut.find("\n2\tColumn2\tColumn2\t0\t1\n"), std::string::npos) << Describe(next);
}

// The form's end is the only save here; its failure is one line: not saved, where, why.
TEST_P(LayoutNotSaved, AFailedSaveAtTheEndSaysOnceThatTheLayoutWasNotSavedWhereAndWhy) {
    std::filesystem::create_directory(m_oHarnix.Dir() / "TestFile.dat");
    HarnixResult r = Run({}, "header-resize Column1 2000\n");
    EXPECT_EQ(r.nStatus, 1) << Describe(r);
    const std::vector<std::string> errors = ErrorLines(r.sErr);
    ASSERT_EQ(errors.size(), 1u) << Describe(r);
    EXPECT_EQ(errors[0],
              "harnix: error: closing QzListAddon1 on frmTestHost: The column layout under key 1 was not "
              "saved: Path/File access error: 'TestFile.dat' (Is a directory) (error 75)");
}

INSTANTIATE_TEST_SUITE_P(Backends, LayoutNotSaved, ::testing::Values(EBackend::ebQt, EBackend::ebHeadless),
                         [](const auto& p_info) { return std::string(kxtest::BackendName(p_info.param)); });
