// A list always keeps a column to right-click: the chooser refuses to hide them all, and a
// stored layout hiding them all shows its first.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addon/frmFieldChooser.h"
#include "tests/addon/ModelFixture.h"
#include "tests/addon/StoredAddonFixture.h"
#include "tests/support/ReportedErrors.h"

using kolvex::frmFieldChooser;
using kx::forms::Form;
using kx::headless::HeadlessBackend;
using kx::headless::ScriptedUser;
using kxtest::LayoutBytes;
using kxtest::ModelOf;
using kxtest::StateOf;
using Strings = std::vector<std::string>;

// Checks the rule from both ends. The first test takes the chooser through a refused OK and then
// an accepted one in a single modal run; the second loads a stored layout whose entries are all
// hidden and compares model, header and error reports.
TEST(frmFieldChooserLastColumn, OkWithNoneTickedKeepsTheDialogOpenAndWritesNothing) {
    HeadlessBackend ui;
    auto model = ModelOf({{"A", 1, -1, 1}, {"B", 2, -1, 2}, {"C", 3, 0, 1}});
    auto dlg = std::make_shared<frmFieldChooser>();
    dlg->SetColumns(model);
    bool openAfterOk = false;
    Strings modelAfterOk;
    // Registered before Show, which runs the script. The state between the two OKs is copied into
    // locals, because after Show only the final state can be read.
    ui.ExpectModal("frmFieldChooser", [&](Form&, ScriptedUser& user) {
        user.Tick(*dlg->lvColumns, 1, false);
        user.Tick(*dlg->lvColumns, 2, false);
        user.Click(*dlg->btOk);
        openAfterOk = ui.IsShown(*dlg);
        modelAfterOk = StateOf(*model);
        user.Tick(*dlg->lvColumns, 3, true); // C: the one shown
        user.Click(*dlg->btOk);
    });
    dlg->Show(kx::forms::vbModal);
    ui.Verify();
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(modelAfterOk, (Strings{"A:-1:1", "B:-1:2", "C:0:1"}));
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui.MessageBoxes()[0].sPrompt, frmFieldChooser::kOneColumnStays);
    EXPECT_EQ(ui.MessageBoxes()[0].sTitle, "Field Chooser");
    EXPECT_EQ(dlg->IsCancaled(), kx::vbFalse);
    // B's position falls from 2 to 1: hidden columns carry 1, and C, now the only shown column, is
    // numbered 1 too.
    EXPECT_EQ(StateOf(*model), (Strings{"A:0:1", "B:0:1", "C:-1:1"}));
}

namespace {

class AllHiddenLayout : public kxtest::StoredAddonTest {};

} // namespace

TEST_F(AllHiddenLayout, ShowsItsFirstColumnAndSaysSoOnce) {
    kxtest::ReportedErrors reports;
    auto layout = kxtest::TwoHidden();
    // Only visibility and position are overwritten, so the stored widths survive and Column1 can
    // reopen at 1200.
    for (auto& entry : layout) {
        entry.nVisible = 0;
        entry.nPosition = 1;
    }
    WriteLayoutFile(LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(layout));
    Load(Properties(1));
    EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:1", "Column2:1300:0:1", "Column3:1400:0:1",
                                "Column4:1500:0:1", "Column5:1600:0:1"}));
    // Hidden columns are closed to 0 in the header only; the model above still holds their widths.
    EXPECT_EQ(HeaderWidths(), (std::vector<float>{1200, 0, 0, 0, 0}));
    EXPECT_EQ(DisplayOrder().back(), 1); // the hidden ones parked in front of it
    ASSERT_EQ(reports.aReports.size(), 1u);
    EXPECT_EQ(reports.aReports[0].nNumber, 380);
    EXPECT_NE(reports.aReports[0].sDescription.find("it hides every column"), std::string::npos)
        << reports.aReports[0].sDescription;
    EXPECT_NE(reports.aReports[0].sDescription.find("shows its first column, \"Column1\""), std::string::npos)
        << reports.aReports[0].sDescription;
    Unload();
    // Counted again after Unload, so a second report during teardown would fail here.
    EXPECT_EQ(reports.aReports.size(), 1u);
}
