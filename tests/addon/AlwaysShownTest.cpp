// Columns named as always shown: no route of the user's hides them; they still move and resize.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "addon/frmFieldChooser.h"
#include "tests/addon/StoredAddonFixture.h"
#include <kolvex/container/PropertyBag.h>

using kolvex::frmFieldChooser;
using kx::headless::ScriptedUser;
using kxtest::LayoutBytes;
using Strings = std::vector<std::string>;

namespace {

// Column2 and Column4 (keys K2, K4; the second written in other letter case) always shown.
class AlwaysShown : public kxtest::StoredAddonTest {
protected:
    void LoadAlwaysShown(bool p_bColumnItems = false) {
        nlohmann::json props = Properties(1);
        props["AlwaysShown"] = "K2;;k4";
        props["ChooserSearch"] = true;
        if (p_bColumnItems) {
            props["PopupColumnItems"] = true;
        }
        Load(props);
    }
    void InChooser(const std::function<void(frmFieldChooser&, ScriptedUser&)>& p_fnScript) {
        ui.ExpectPopup([](kx::forms::Menu& mn, ScriptedUser& user) { user.ChooseItem(mn, "miFieldChooser"); });
        ui.ExpectModal("frmFieldChooser", [&](kx::forms::Form& frm, ScriptedUser& user) {
            p_fnScript(dynamic_cast<frmFieldChooser&>(frm), user);
        });
        ui.User().RightClickHeader(*lv, 1);
        ui.Verify();
    }
    static Strings Ticks(const kx::listview::ListView& p_lv) {
        Strings out;
        for (const auto& item : *p_lv.ListItems()) {
            out.push_back(item->Text() + (item->Checked() != 0 ? " x" : " -"));
        }
        return out;
    }
};

} // namespace

TEST_F(AlwaysShown, AStoredLayoutHidingThemShowsThemAndTheMenuDisablesTheirItems) {
    WriteLayoutFile(LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(kxtest::TwoHidden()));
    LoadAlwaysShown(true);
    EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:1", "Column2:1300:-1:4", "Column3:1400:-1:2", "Column4:1500:-1:5",
                                "Column5:1600:-1:3"}));
    EXPECT_EQ(addon->HiddenCount(), 0);
    Strings items;
    ui.ExpectPopup([&items](kx::forms::Menu& mn, ScriptedUser&) {
        for (const auto& item : mn.Items()) {
            if (item->Checkable()) {
                items.push_back(item->Caption() + (item->Enabled() != 0 ? "" : " (off)"));
            }
        }
    });
    ui.User().RightClickHeader(*lv, 1);
    ui.Verify();
    EXPECT_EQ(items, (Strings{"Column1", "Column2 (off)", "Column3", "Column4 (off)", "Column5"}));
}

TEST_F(AlwaysShown, TheChooserKeepsTheirTicksWhateverTheUserDoes) {
    LoadAlwaysShown();
    Strings afterUntick;
    Strings afterUntickAll;
    InChooser([&](frmFieldChooser& d, ScriptedUser& u) {
        u.Tick(*d.lvColumns, 2, false);
        u.ClickItem(*d.lvColumns, 4);
        u.Focus(*d.lvColumns);
        u.Press(d, 32); // Space unticks the selected entry, the list's own way
        afterUntick = Ticks(*d.lvColumns);
        u.Click(*d.btUntickShown);
        afterUntickAll = Ticks(*d.lvColumns);
        u.ClickItem(*d.lvColumns, 4);
        u.Click(*d.btUp); // it still moves
        u.Click(*d.btOk);
    });
    EXPECT_EQ(afterUntick, (Strings{"Column1 x", "Column2 x", "Column3 x", "Column4 x", "Column5 x"}));
    EXPECT_EQ(afterUntickAll, (Strings{"Column1 -", "Column2 x", "Column3 -", "Column4 x", "Column5 -"}));
    EXPECT_EQ(Model(), (Strings{"Column1:1200:0:1", "Column2:1300:-1:1", "Column3:1400:0:1", "Column4:1500:-1:2",
                                "Column5:1600:0:1"}));
}

TEST_F(AlwaysShown, ADragToZeroIsRefusedAndOtherWidthsAreTaken) {
    LoadAlwaysShown();
    ui.User().DragDivider(*lv, 2, {600, 0});
    ui.User().DragDivider(*lv, 4, {900});
    EXPECT_EQ(HeaderWidths(), (std::vector<float>{1200, 1300, 1400, 900, 1600}));
    EXPECT_EQ(Model()[1], "Column2:1300:-1:2");
    ui.User().DragDivider(*lv, 1, {0}); // not named: hidden as any column
    EXPECT_EQ(Model()[0], "Column1:1200:0:1");
    kx::container::PropertyBag bag;
    addon->RaiseWriteProperties(bag);
    EXPECT_EQ(bag.ReadProperty("AlwaysShown").ToString(), "K2;;k4");
}
