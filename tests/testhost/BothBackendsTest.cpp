// The same script ends in the same state on both backends: real input events on Qt's
// widgets and the headless backend's scripted user give the same headers and model, where
// they once parted (a tick through a check box, a divider dragged to 0, past the list's left
// edge or on a column a pixel or two wide, a divider out of sight).

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/testhost/Harnix.h"

using kxtest::EBackend;
using kxtest::Harnix;
using kxtest::HarnixResult;

namespace {

struct Case {
    const char* sName;
    std::vector<std::string> aArgs;
    std::string sScript;
};

const std::string kChooser = "header-rightclick Column1\nmenu \"Field Chooser...\"\n";

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases{
        // A tick through the check box ticks only: the selection stays where it was.
        {"tick by mouse selects nothing", {}, kChooser + "untick lvColumns Column2\nkey lvColumns 32\nclick btDown\nclick btOk\n"},
        {"tick by mouse keeps the selection", {},
         kChooser + "select lvColumns Column3\nuntick lvColumns Column1\nclick btUp\nclick btOk\n"},
        {"tick by Space", {}, kChooser + "select lvColumns Column1\nkey lvColumns 32\nclick btDown\nclick btOk\n"},
        {"the Columns page's ticks", {"--design"},
         "properties\ntab Columns\nselect lvColumns Column1\nuntick lvColumns Column3\nclick btDown\nclick OK\n"},
        // A divider dragged to 0, also past the list's left edge.
        {"first divider to 0", {}, "header-resize Column1 0\n"},
        {"every divider to 0", {}, "header-resize Column3 0\nheader-resize Column2 0\nheader-resize Column1 0\n"},
        // Columns one or two pixels wide are resized, not dragged; the last from its right.
        {"narrow columns", {},
         "header-resize Column1 15\nheader-resize Column1 30\nheader-resize Column1 300\n"
         "header-resize Column2 30\nheader-resize Column2 15\nheader-resize Column3 15\n"
         "header-resize Column3 30\nheader-resize Column3 600\n"},
        {"beside a hidden column", {},
         kChooser + "untick lvColumns Column1\nclick btOk\nheader-resize Column2 15\nheader-resize Column2 900\n"},
        // A divider or header out of sight: the user scrolls the list to it.
        {"divider out of sight", {}, "header-resize Column1 4000\nheader-resize Column3 1000\nheader-resize Column3 3000\n"},
        {"header out of sight", {},
         "header-resize Column1 4000\nheader-drag Column3 2\nheader-rightclick Column2\nmenu-dismiss\n"},
    };
    return cases;
}

class SameOnBothBackends : public ::testing::TestWithParam<Case> {};

TEST_P(SameOnBothBackends, TheScriptEndsWithTheSameHeadersAndModel) {
    const Case& c = GetParam();
    const std::string script = c.sScript + "dump\ndump-model\n";
    Harnix qt;
    Harnix headless;
    // Design mode stores the form it opens: each works on a copy of its own.
    auto args = [&](const Harnix& p_h) {
        std::vector<std::string> a = c.aArgs;
        if (!a.empty() && a.front() == "--design") {
            const auto form = p_h.Dir() / "Designed.kxform";
            std::filesystem::copy_file(Harnix::BuiltInForm(), form);
            a.insert(a.end(), {"--form", form.string()});
        }
        return a;
    };
    HarnixResult onQt = qt.Run(EBackend::ebQt, args(qt), script);
    HarnixResult onHeadless = headless.Run(EBackend::ebHeadless, args(headless), script);
    ASSERT_EQ(onQt.nStatus, 0) << "Qt:\n" << onQt.sOut << onQt.sErr;
    ASSERT_EQ(onHeadless.nStatus, 0) << "headless:\n" << onHeadless.sOut << onHeadless.sErr;
    EXPECT_EQ(onQt.sOut, onHeadless.sOut);
}

INSTANTIATE_TEST_SUITE_P(Scripts, SameOnBothBackends, ::testing::ValuesIn(Cases()), [](const auto& p_info) {
    std::string name;
    for (const char* p = p_info.param.sName; *p != 0; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) != 0 ? *p : '_';
    }
    return name;
});

} // namespace
