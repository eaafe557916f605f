// Harnix on a form with every setting for long lists on, on both backends, by its scripted
// user (real mouse and keys on Qt): the menu that stays open, the chooser's search, the
// column always shown, and the list that keeps a column.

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

std::string Describe(const HarnixResult& p_r) {
    return "status " + std::to_string(p_r.nStatus) + "\nstdout:\n" + p_r.sOut + "stderr:\n" + p_r.sErr;
}

// Each test gets a fresh Harnix object, but the Run calls inside one test share it, so a second
// Run works in the folder the first one used.
class HarnixLongList : public ::testing::TestWithParam<EBackend> {
protected:
    // The built-in form with the settings on; Column1 (key "_Cloumn1") always shown.
    HarnixResult Run(const std::string& p_sScript) const {
        // The ordered JSON type keeps the built-in form's key order when it is written out again.
        nlohmann::ordered_json form = nlohmann::ordered_json::parse(std::ifstream(Harnix::BuiltInForm()));
        // This must be a reference: on a copy the settings would never reach the written file.
        // Control 1 is the add-on, after the list at 0, and at() throws when the form lacks one of
        // these levels.
        auto& props = form.at("controls").at(1).at("properties");
        props["PopupStaysOpen"] = true;
        props["PopupSizeItems"] = true;
        props["ChooserSearch"] = true;
        props["AlwaysShown"] = "_Cloumn1";
        const auto path = m_oHarnix.Dir() / "LongList.kxform";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // Harnix is started on it.
        std::ofstream(path) << form.dump(2);
        return m_oHarnix.Run(GetParam(), {"--form", path.string()}, p_sScript);
    }
    Harnix m_oHarnix;
};

} // namespace

// The first part hides Column2, hides Column3 and shows it again, all from one opened menu. In the
// chooser "MN3" finds Column3 whatever the case. Key 27 (Escape) in the search box must bring the
// other entries back, or ticking Column2 would fail on an entry that is filtered out.
TEST_P(HarnixLongList, TheMenuStaysOpenForEachChoiceAndTheSearchNarrowsTheChooser) {
    HarnixResult r = Run("header-rightclick Column1\n"
                         "menu Column2\n"
                         "menu Column3\n"
                         "menu Column3\n"
                         "menu-dismiss\n"
                         "dump\n"
                         "header-rightclick Column1\n"
                         "menu \"Field Chooser...\"\n"
                         "type txtSearch MN3\n"
                         "untick lvColumns Column3\n"
                         "key txtSearch 27\n"
                         "tick lvColumns Column2\n"
                         "click btOk\n"
                         "dump\n");
    ASSERT_EQ(r.nStatus, 0) << Describe(r);
    // The fields are number, key, text, width and position. A hidden column has width 0 and is
    // parked at the left, and one shown again goes last: Column2 moves from position 1 to 3.
    EXPECT_EQ(r.sOut, "1\t_Cloumn1\tColumn1\t1440\t2\n"
                      "2\tColumn2\tColumn2\t0\t1\n"
                      "3\tColumn3\tColumn3\t1440\t3\n"
                      "end\n"
                      "1\t_Cloumn1\tColumn1\t1440\t2\n"
                      "2\tColumn2\tColumn2\t1440\t3\n"
                      "3\tColumn3\tColumn3\t0\t1\n"
                      "end\n")
        << Describe(r);
}

TEST_P(HarnixLongList, AnEntryTheSearchFiltersOutCannotBeTicked) {
    HarnixResult r = Run("header-rightclick Column1\n"
                         "menu \"Field Chooser...\"\n"
                         "type txtSearch mn2\n"
                         "untick lvColumns Column3\n");
    EXPECT_EQ(r.nStatus, 1) << Describe(r);
    EXPECT_NE(r.sErr.find("line 4"), std::string::npos) << Describe(r);
}

TEST_P(HarnixLongList, TheAlwaysShownColumnStaysThroughTheMenuAndTheChooser) {
    // Column1 cannot be switched off in the menu, so the script stops with status 1.
    HarnixResult off = Run("header-rightclick Column1\nmenu Column1\n");
    EXPECT_EQ(off.nStatus, 1) << Describe(off);
    HarnixResult r = Run("header-rightclick Column1\n"
                         "menu \"Field Chooser...\"\n"
                         "untick lvColumns Column2\n"
                         "untick lvColumns Column3\n"
                         "untick lvColumns Column1\n" // ticked again: always shown
                         "click btOk\n"
                         "dump\n");
    ASSERT_EQ(r.nStatus, 0) << Describe(r);
    // Both hidden columns are parked at positions 1 and 2, which leaves Column1 at 3 with its
    // width unchanged.
    EXPECT_EQ(r.sOut, "1\t_Cloumn1\tColumn1\t1440\t3\n"
                      "2\tColumn2\tColumn2\t0\t2\n"
                      "3\tColumn3\tColumn3\t0\t1\n"
                      "end\n")
        << Describe(r);
}

TEST_P(HarnixLongList, AColumnDraggedToZeroIsHiddenAndComesBackAtItsWidth) {
    HarnixResult r = Run("header-resize Column2 0\n"
                         "dump\n"
                         "header-rightclick Column1\n"
                         "menu \"Field Chooser...\"\n"
                         "tick lvColumns Column2\n"
                         "click btOk\n"
                         "dump\n");
    ASSERT_EQ(r.nStatus, 0) << Describe(r);
    // Dragging to 0 parks Column2 like a column hidden in the chooser. Ticking it restores 1440,
    // the width before the drag, and puts it last, so Column1 and Column3 each move down one
    // position.
    EXPECT_EQ(r.sOut, "1\t_Cloumn1\tColumn1\t1440\t2\n"
                      "2\tColumn2\tColumn2\t0\t1\n"
                      "3\tColumn3\tColumn3\t1440\t3\n"
                      "end\n"
                      "1\t_Cloumn1\tColumn1\t1440\t1\n"
                      "2\tColumn2\tColumn2\t1440\t3\n"
                      "3\tColumn3\tColumn3\t1440\t2\n"
                      "end\n")
        << Describe(r);
}

// The backend's name becomes the suffix of each test's name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, HarnixLongList, ::testing::Values(EBackend::ebQt, EBackend::ebHeadless),
                         [](const auto& p_info) { return std::string(kxtest::BackendName(p_info.param)); });
