// The header's popup menu beyond its one item, each behind a stored setting that is off
// unless set: "Reset Columns" and a checkable item per column; and the keyboard's way to the
// menu (the context-menu key, Shift+F10) and through the field chooser.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addon/frmFieldChooser.h"
#include "hook/ISubclass.h"
#include "hook/MSubclass.h"
#include "model/IniBrowser.h"
#include "tests/addon/StoredAddonFixture.h"
#include <kolvex/container/PropertyBag.h>
#include <kolvex/forms/Control.h>
#include <kolvex/listview/internal/ListViewProbe.h>

using kolvex::frmFieldChooser;
using kx::headless::ScriptedUser;
using kxtest::LayoutBytes;
using kxtest::TwoHidden;
using Strings = std::vector<std::string>;

namespace {

class PopupExtras : public kxtest::StoredAddonTest {
protected:
    void LoadWith(bool p_bReset, bool p_bColumns) {
        nlohmann::json props = Properties(1);
        if (p_bReset) {
            props["PopupResetItem"] = true;
        }
        if (p_bColumns) {
            props["PopupColumnItems"] = true;
        }
        Load(props);
    }
    // "caption" of each item, "[x] caption" / "[ ] caption" for a checkable one, "(off)"
    // after a disabled one, "-" for a line.
    static Strings Items(const kx::forms::Menu& p_mn) {
        Strings out;
        for (const auto& item : p_mn.Items()) {
            std::string s = item->IsSeparator() ? "-" : item->Caption();
            if (item->Checkable()) {
                s = (item->Checked() != 0 ? "[x] " : "[ ] ") + s;
            }
            if (item->Enabled() == 0) {
                s += " (off)";
            }
            out.push_back(s);
        }
        return out;
    }
    // Opens the popup with a right click on the header and chooses the item by caption.
    Strings RightClickAndChoose(int32_t p_nColumn, const std::string& p_sCaption) {
        Strings seen;
        ui.ExpectPopup([&seen, p_sCaption](kx::forms::Menu& mn, ScriptedUser& user) {
            seen = Items(mn);
            for (const auto& item : mn.Items()) {
                if (item->Caption() == p_sCaption) {
                    user.ChooseItem(mn, item->Name());
                    return;
                }
            }
        });
        ui.User().RightClickHeader(*lv, p_nColumn);
        return seen;
    }
    // The bytes a save of the columns under key 1 writes into a file of its own.
    std::string FreshSave(const std::shared_ptr<kolvex::LColumns>& p_oColumns) const {
        const auto path = Folder() / "Fresh.dat";
        kolvex::IniBrowser ini;
        int32_t key = 1;
        std::filesystem::remove(path);
        ini.SaveInfo(path.string(), key, p_oColumns);
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(PopupExtras, TheSettingsOffShowTheOneItemAndStoreNothingNew) {
    WriteLayoutFile(LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(TwoHidden()));
    Load(Properties(1));
    EXPECT_EQ(RightClickAndChoose(1, ""), Strings{"Field Chooser..."});
    kx::container::PropertyBag bag;
    addon->RaiseWriteProperties(bag);
    Strings names;
    for (const auto& [name, value] : bag.Entries()) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (Strings{"ListName", "IniFile", "FileKey", "PathFromReg"}));
    ui.Verify();
}

TEST_F(PopupExtras, TheSettingsOnAreStoredAndShowTheirItems) {
    WriteLayoutFile(LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(TwoHidden()));
    LoadWith(true, true);
    // Model order, each ticked when shown; the field chooser's item, then "Reset Columns".
    EXPECT_EQ(RightClickAndChoose(1, ""),
              (Strings{"[x] Column1", "[ ] Column2", "[x] Column3", "[ ] Column4", "[x] Column5", "-",
                       "Field Chooser...", "Reset Columns"}));
    kx::container::PropertyBag bag;
    addon->RaiseWriteProperties(bag);
    EXPECT_EQ(bag.ReadProperty("PopupResetItem").ToBool(), kx::vbTrue);
    EXPECT_EQ(bag.ReadProperty("PopupColumnItems").ToBool(), kx::vbTrue);
    ui.Verify();
}

TEST_F(PopupExtras, ResetColumnsBringsTheDesignedColumnsBackAndSavesThem) {
    // The stored layout hides two columns and narrows another: none of it is the design.
    auto layout = TwoHidden();
    layout[0].nWidth = 700;
    WriteLayoutFile(LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(layout));
    LoadWith(true, false);
    ui.User().DragHeader(*lv, 5, 3); // and the user moved one
    RightClickAndChoose(1, "Reset Columns");
    ui.Verify();
    EXPECT_EQ(DisplayOrder(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(HeaderWidths(), (std::vector<float>{1200, 1300, 1400, 1500, 1600}));
    EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:1", "Column2:1300:-1:2", "Column3:1400:-1:3", "Column4:1500:-1:4",
                                "Column5:1600:-1:5"}));
    EXPECT_EQ(LayoutFile(), FreshSave(kolvex::QzListAddon::ColumnsOfList(*lv)));
    EXPECT_EQ(aSignals.back(), "FileKey");
}

TEST_F(PopupExtras, ResetKeepsNothingOfAColumnGoneFromTheList) {
    // A stored column whose key no header has: the design never had it.
    auto layout = TwoHidden();
    layout.push_back({"Old", "Old", 6, 900, -1, 4, ""});
    WriteLayoutFile(LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(layout));
    LoadWith(true, true);
    EXPECT_EQ(RightClickAndChoose(1, "Reset Columns"),
              (Strings{"[x] Column1", "[ ] Column2", "[x] Column3", "[ ] Column4", "[x] Column5", "-",
                       "Field Chooser...", "Reset Columns"}));
    EXPECT_EQ(addon->Columns()->Count(), 5);
    EXPECT_EQ(LayoutFile(), FreshSave(kolvex::QzListAddon::ColumnsOfList(*lv)));
}

TEST_F(PopupExtras, AColumnItemHidesAndShowsItsColumnAtOnceAndSaves) {
    LoadWith(false, true);
    RightClickAndChoose(1, "Column2");
    EXPECT_EQ(DisplayOrder().front(), 2); // parked leftmost
    EXPECT_EQ(lv->ColumnHeaders()->Item(2)->Width(), 0.0f);
    EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:1", "Column2:1300:0:1", "Column3:1400:-1:2", "Column4:1500:-1:3",
                                "Column5:1600:-1:4"}));
    const std::string hidden = LayoutFile();
    EXPECT_EQ(hidden, FreshSave(addon->Columns()));
    // Shown again from the popup, it comes last, as a ticked entry at the bottom of the
    // field chooser would.
    EXPECT_EQ(RightClickAndChoose(1, "Column2"),
              (Strings{"[x] Column1", "[ ] Column2", "[x] Column3", "[x] Column4", "[x] Column5", "-",
                       "Field Chooser..."}));
    EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:1", "Column2:1300:-1:5", "Column3:1400:-1:2", "Column4:1500:-1:3",
                                "Column5:1600:-1:4"}));
    EXPECT_EQ(DisplayOrder(), (std::vector<int32_t>{1, 3, 4, 5, 2}));
    EXPECT_EQ(LayoutFile(), FreshSave(addon->Columns()));
    ui.Verify();
}

TEST_F(PopupExtras, TheLastShownColumnsItemIsDisabled) {
    WriteLayoutFile(LayoutBytes::Directory({{1, 2}}) +
                    LayoutBytes::Layout({{"K1", "Column1", 1, 1200, 0, 1, ""},
                                         {"K2", "Column2", 2, 1300, 0, 1, ""},
                                         {"K3", "Column3", 3, 1400, -1, 1, ""},
                                         {"K4", "Column4", 4, 1500, 0, 1, ""},
                                         {"K5", "Column5", 5, 1600, 0, 1, ""}}));
    LoadWith(false, true);
    const std::string before = LayoutFile();
    Strings seen;
    ui.ExpectPopup([&seen](kx::forms::Menu& mn, ScriptedUser&) {
        seen = Items(mn);
        mn.FindItem("miColumn3")->Choose(); // a disabled item raises nothing
    });
    ui.User().RightClickHeader(*lv, 3);
    ui.Verify();
    EXPECT_EQ(seen, (Strings{"[ ] Column1", "[ ] Column2", "[x] Column3 (off)", "[ ] Column4", "[ ] Column5", "-",
                             "Field Chooser..."}));
    EXPECT_EQ(LayoutFile(), before);
    EXPECT_EQ(lv->ColumnHeaders()->Item(3)->Width(), 1400.0f);
}

TEST_F(PopupExtras, TheKeyboardRightClicksTheFirstShownHeader) {
    WriteLayoutFile(LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(TwoHidden()));
    LoadWith(false, false);
    struct Case {
        int16_t nKeyCode, nShift;
        bool bOpens;
    };
    const Case cases[] = {
        {kx::forms::vbKeyApps, 0, true},
        {kx::forms::vbKeyF10, kx::forms::vbShiftMask, true},
        {kx::forms::vbKeyF10, 0, false},
        {kx::forms::vbKeyApps, kx::forms::vbCtrlMask, false},
    };
    for (const Case& c : cases) {
        int popups = 0;
        if (c.bOpens) {
            ui.ExpectPopup([&popups](kx::forms::Menu&, ScriptedUser&) { ++popups; });
        }
        const int32_t handled = kx::listview::ListViewProbe::NotificationsHandled(*lv);
        ui.User().PressKey(*lv, c.nKeyCode, c.nShift);
        ui.Verify();
        EXPECT_EQ(popups, c.bOpens ? 1 : 0) << c.nKeyCode << "+" << c.nShift;
        // The list's own procedure saw a right click, after the hook and the catcher.
        EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*lv), handled + (c.bOpens ? 1 : 0));
    }
    EXPECT_EQ(kx::listview::ListViewProbe::LastNotification(*lv), kx::listview::EHeaderAction::haRightClick);
    // Hidden columns 2 and 4 stand leftmost at width 0: the first shown is column 1.
    EXPECT_EQ(lv->ContextMenuColumn(), 1);
    ui.User().DragHeader(*lv, 5, 3);
    EXPECT_EQ(lv->ContextMenuColumn(), 5);
}

TEST_F(PopupExtras, TheFieldChooserByKeysAlone) {
    LoadWith(false, false);
    ui.ExpectPopup([](kx::forms::Menu& mn, ScriptedUser& user) { user.ChooseItem(mn, "miFieldChooser"); });
    ui.ExpectModal("frmFieldChooser", [](kx::forms::Form& frm, ScriptedUser& user) {
        auto& dlg = dynamic_cast<frmFieldChooser&>(frm);
        EXPECT_EQ(dlg.lvColumns->AccessibleName(), "Columns");
        EXPECT_EQ(dlg.btUp->AccessibleName(), "Move Up");
        EXPECT_EQ(dlg.btDown->AccessibleName(), "Move Down");
        user.ClickItem(*dlg.lvColumns, 2);                                   // Column2
        user.Press(frm, 32);                                                 // Space: unticked
        user.PressKey(*dlg.lvColumns, kx::forms::vbKeyDown, kx::forms::vbAltMask); // below Column3
        user.PressKey(*dlg.lvColumns, kx::forms::vbKeyDown, kx::forms::vbAltMask);
        user.PressKey(*dlg.lvColumns, kx::forms::vbKeyUp, kx::forms::vbAltMask); // back above Column4
        user.Press(frm, 13);                                                 // Enter: OK
    });
    ui.User().PressKey(*lv, kx::forms::vbKeyF10, kx::forms::vbShiftMask);
    ui.Verify();
    EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:1", "Column2:1300:0:1", "Column3:1400:-1:2", "Column4:1500:-1:3",
                                "Column5:1600:-1:4"}));
    EXPECT_EQ(LayoutFile(), FreshSave(addon->Columns()));

    // Escape cancels: nothing applied, nothing saved.
    const std::string saved = LayoutFile();
    ui.ExpectPopup([](kx::forms::Menu& mn, ScriptedUser& user) { user.ChooseItem(mn, "miFieldChooser"); });
    ui.ExpectModal("frmFieldChooser", [](kx::forms::Form& frm, ScriptedUser& user) {
        auto& dlg = dynamic_cast<frmFieldChooser&>(frm);
        user.ClickItem(*dlg.lvColumns, 1);
        user.Press(frm, 32);
        user.Press(frm, 27);
    });
    ui.User().PressKey(*lv, kx::forms::vbKeyApps, 0);
    ui.Verify();
    EXPECT_EQ(LayoutFile(), saved);
}

} // namespace
