// A column the user drags to width 0 is hidden by that drag and comes back at the width it
// had; one shown again with no width of its own gets its designed width.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/addon/StoredAddonFixture.h"

using kolvex::frmFieldChooser;
using kx::headless::ScriptedUser;
using kxtest::LayoutBytes;
using Strings = std::vector<std::string>;

namespace {

class ColumnBack : public kxtest::StoredAddonTest {
protected:
    // Opens the field chooser from the header's menu; the script acts in it. Answers the
    // entries as it opened, "Text x" ticked, "Text -" not.
    Strings InChooser(const std::function<void(frmFieldChooser&, ScriptedUser&)>& p_fnScript) {
        Strings opened;
        ui.ExpectPopup([](kx::forms::Menu& mn, ScriptedUser& user) { user.ChooseItem(mn, "miFieldChooser"); });
        ui.ExpectModal("frmFieldChooser", [&](kx::forms::Form& frm, ScriptedUser& user) {
            auto& dlg = dynamic_cast<frmFieldChooser&>(frm);
            for (const auto& item : *dlg.lvColumns->ListItems()) {
                opened.push_back(item->Text() + (item->Checked() != 0 ? " x" : " -"));
            }
            p_fnScript(dlg, user);
        });
        ui.User().RightClickHeader(*lv, 1);
        ui.Verify();
        return opened;
    }
    // Ticks the entry with that caption, then OK.
    void ShowAgain(const std::string& p_sText) {
        InChooser([p_sText](frmFieldChooser& d, ScriptedUser& u) {
            for (const auto& item : *d.lvColumns->ListItems()) {
                if (item->Text() == p_sText) {
                    u.Tick(*d.lvColumns, item->Index(), true);
                }
            }
            u.Click(*d.btOk);
        });
    }
};

} // namespace

TEST_F(ColumnBack, ADragToZeroHidesTheColumnAtTheWidthItHadAndTheChooserShowsItAgainThere) {
    Load(Properties(0));
    ui.User().DragDivider(*lv, 3, {900, 300, 0});
    EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:1", "Column2:1300:-1:2", "Column3:1400:0:1", "Column4:1500:-1:3",
                                "Column5:1600:-1:4"}));
    EXPECT_EQ(DisplayOrder(), (std::vector<int32_t>{3, 1, 2, 4, 5})); // parked as hidden columns are
    EXPECT_EQ(addon->HiddenCount(), 1);
    // Another drag keeps it closed, and the chooser lists it unticked.
    ui.User().DragDivider(*lv, 1, {1000});
    EXPECT_EQ(HeaderWidths(), (std::vector<float>{1000, 1300, 0, 1500, 1600}));
    EXPECT_EQ(InChooser([](frmFieldChooser& d, ScriptedUser& u) { u.Click(*d.btCancel); }),
              (Strings{"Column1 x", "Column2 x", "Column4 x", "Column5 x", "Column3 -"}));
    ShowAgain("Column3");
    EXPECT_EQ(HeaderWidths(), (std::vector<float>{1000, 1300, 1400, 1500, 1600}));
    EXPECT_EQ(DisplayOrder(), (std::vector<int32_t>{1, 2, 4, 5, 3}));
}

TEST_F(ColumnBack, TheLastShownColumnDraggedToZeroStaysAtItsWidth) {
    auto layout = kxtest::TwoHidden();
    for (auto& entry : layout) {
        entry.nVisible = entry.sKey == "K5" ? -1 : 0;
        entry.nPosition = 1;
    }
    WriteLayoutFile(LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(layout));
    Load(Properties(1));
    ui.User().DragDivider(*lv, 5, {800, 0});
    EXPECT_EQ(Model().back(), "Column5:1600:-1:1");
    EXPECT_EQ(HeaderWidths().back(), 1600);
}

TEST_F(ColumnBack, AColumnShownAgainWithNoWidthGetsItsDesignedWidth) {
    // Column 2 hidden at width 0 (an earlier version stored it so); column 3 shown at 0 and
    // left alone: only a column shown again takes the design.
    auto layout = kxtest::TwoHidden();
    layout[1].nWidth = 0;
    layout[2].nWidth = 0;
    WriteLayoutFile(LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(layout));
    Load(Properties(1));
    ui.User().DragDivider(*lv, 1, {1100}); // a drag leaves a column already at 0 as it is
    EXPECT_EQ(Model()[2], "Column3:0:-1:2");
    ShowAgain("Column2");
    EXPECT_EQ(Model()[1], "Column2:1300:-1:4");
    EXPECT_EQ(HeaderWidths(), (std::vector<float>{1100, 1300, 0, 0, 1600}));
}
