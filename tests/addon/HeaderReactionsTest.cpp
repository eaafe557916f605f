// The header's reactions where run mode and design mode part, and where a column's Visible is
// neither shown (-1) nor hidden (0).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/addon/AddonHost.h"
#include "tests/addon/StoredAddonFixture.h"
#include <kolvex/listview/internal/ListViewProbe.h>

using kolvex::frmFieldChooser;
using kx::container::EFormMode;
using kx::headless::ScriptedUser;
using kxtest::LayoutBytes;
using kxtest::LayoutEntry;
using kxtest::TwoHidden;
using Strings = std::vector<std::string>;

namespace {

class HeaderReactions : public kxtest::StoredAddonTest {
protected:
    void StoreLayout(const std::vector<LayoutEntry>& p_aEntries) const {
        WriteLayoutFile(LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(p_aEntries));
    }
};

} // namespace

// The run-mode test decides at each moment: at the load whether the header is heard at all, at
// the confirmation of the field chooser whether the applied layout is also saved.
TEST_F(HeaderReactions, TheRightClickAndItsConfirmationFollowTheRunModeTestOfTheirMoment) {
    std::optional<bool> answer;
    kxtest::RegisterRunModeForm(m_oLoader, answer);
    const struct {
        const char* sCase;
        EFormMode eMode;
        std::optional<bool> oAtLoad;
        std::optional<bool> oAtOk; // the form's answer once the dialog is open
        bool bPopup;
        bool bSaved;
    } cases[] = {
        {"designer", EFormMode::fmDesign, std::nullopt, std::nullopt, false, false},
        {"designer, the form says run mode", EFormMode::fmDesign, true, true, true, true},
        {"run time", EFormMode::fmRun, std::nullopt, std::nullopt, true, true},
        {"run time, the form says design mode by the OK", EFormMode::fmRun, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sCase);
        answer = c.oAtLoad;
        StoreLayout(TwoHidden());
        Load(Properties(1), c.eMode, "frmRunMode", "frmRunMode");
        auto* host = dynamic_cast<kxtest::RunModeForm*>(m_oStored->GetForm().get());
        ASSERT_NE(host, nullptr);
        if (c.eMode == EFormMode::fmDesign) {
            m_oStored->GetForm()->Show(); // the designer shows the form being designed
        }
        const std::vector<int32_t> before = DisplayOrder();
        const Strings model = Model();
        const std::string file = LayoutFile();
        const int32_t handled = kx::listview::ListViewProbe::NotificationsHandled(*lv);
        aSignals.clear(); // the end of the case before saved too
        if (c.bPopup) {
            ui.ExpectPopup(
                [](kx::forms::Menu& mn, ScriptedUser& user) { user.ChooseItem(mn, "miFieldChooser"); });
            ui.ExpectModal("frmFieldChooser", [&](kx::forms::Form& frm, ScriptedUser& user) {
                auto& dlg = dynamic_cast<frmFieldChooser&>(frm);
                host->oAnswer = c.oAtOk;
                user.Tick(*dlg.lvColumns, 1, false); // Column1 goes
                user.Click(*dlg.btOk);
            });
        }
        ui.User().RightClickHeader(*lv, 1);
        ui.Verify();
        // The list has it in every case.
        EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*lv), handled + 1);

        if (!c.bPopup) {
            // Not heard: neither the list, the model nor the file changes.
            EXPECT_EQ(DisplayOrder(), before);
            EXPECT_EQ(Model(), model);
            EXPECT_EQ(LayoutFile(), file);
            EXPECT_TRUE(aSignals.empty());
        } else {
            // Applied in every case: Column1 hidden too, parked after Column2 and before Column4.
            EXPECT_EQ(DisplayOrder(), (std::vector<int32_t>{4, 2, 1, 3, 5}));
            EXPECT_EQ(HeaderWidths(), (std::vector<float>{0, 0, 1400, 0, 1600}));
            EXPECT_EQ(Model(), (Strings{"Column1:1200:0:1", "Column2:1300:0:1", "Column3:1400:-1:1",
                                        "Column4:1500:0:1", "Column5:1600:-1:2"}));
            if (c.bSaved) {
                EXPECT_EQ(LayoutFile(), LayoutBytes::Directory({{1, 2}}) +
                                            LayoutBytes::Layout({{"K1", "Column1", 1, 1200, 0, 1, ""},
                                                                 {"K2", "Column2", 2, 1300, 0, 1, ""},
                                                                 {"K3", "Column3", 3, 1400, -1, 1, ""},
                                                                 {"K4", "Column4", 4, 1500, 0, 1, ""},
                                                                 {"K5", "Column5", 5, 1600, -1, 2, ""}}));
                EXPECT_EQ(aSignals, Strings{"FileKey"});
            } else {
                EXPECT_EQ(LayoutFile(), file);
                EXPECT_TRUE(aSignals.empty());
            }
        }
        host->oAnswer = std::nullopt;
        Unload();
        m_oStored.reset();
    }
}

// A stored Visible of 1 is neither hidden nor shown to the header's reactions: never parked nor
// closed, its place never read, its caption and width read as any column's.
TEST_F(HeaderReactions, AColumnNeitherShownNorHiddenIsNeverParkedAndItsPlaceNeverRead) {
    std::vector<LayoutEntry> stored = TwoHidden();
    stored[2].nVisible = 1;
    stored[2].nPosition = 7;
    StoreLayout(stored);
    Load(Properties(1));
    ASSERT_EQ(DisplayOrder(), (std::vector<int32_t>{4, 2, 1, 3, 5}));

    ui.User().DragHeader(*lv, 3, 1); // in front of the hidden ones
    EXPECT_EQ(DisplayOrder(), (std::vector<int32_t>{4, 2, 3, 1, 5}));
    EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:2", "Column2:1300:0:1", "Column3:1400:1:7",
                                "Column4:1500:0:1", "Column5:1600:-1:3"}));

    lv->ColumnHeaders()->Item(3)->SetText("Renamed");
    ui.ExpectPopup([](kx::forms::Menu&, ScriptedUser&) {});
    ui.User().RightClickHeader(*lv, 1);
    ui.Verify();
    EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:2", "Column2:1300:0:1", "Renamed:1400:1:7",
                                "Column4:1500:0:1", "Column5:1600:-1:3"}));

    ui.User().ClickHeader(*lv, 1);
    ui.User().DragDivider(*lv, 3, {1700, 1900});
    EXPECT_EQ(HeaderWidths(), (std::vector<float>{1200, 0, 1900, 0, 1600}));
    EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:2", "Column2:1300:0:1", "Renamed:1900:1:7",
                                "Column4:1500:0:1", "Column5:1600:-1:3"}));
}

// The header's width reaches the model rounded, a half to the even neighbour.
TEST_F(HeaderReactions, AResizedWidthIsRoundedHalfToEven) {
    StoreLayout(TwoHidden());
    Load(Properties(1));
    const struct {
        float fWidth;
        int32_t nModel;
    } cases[] = {{1800.5f, 1800}, {1801.5f, 1802}, {1799.25f, 1799}, {1799.75f, 1800}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fWidth);
        ui.User().ClickHeader(*lv, 1);
        ui.User().DragDivider(*lv, 1, {c.fWidth});
        kx::Variant first(int32_t{1});
        EXPECT_EQ(addon->Columns()->Item(first)->Width(), c.nModel);
    }
}

// A resize step or a drop that leaves the hidden columns closed and parked writes nothing to
// the header beyond the user's own change; one that opens or moves a hidden column puts it back.
TEST_F(HeaderReactions, OnlyAStepThatDisturbsAHiddenColumnWritesToTheHeader) {
    StoreLayout(TwoHidden());
    Load(Properties(1));
    auto headerWrites = [this](const std::function<void()>& p_fn) {
        ui.ClearChanges();
        p_fn();
        return std::count(ui.Changes().begin(), ui.Changes().end(), std::string("ListView1.ColumnHeaders"));
    };
    ui.User().ClickHeader(*lv, 1);
    // Three resizing steps and the end: the user's width each time, nothing else.
    EXPECT_EQ(headerWrites([this] { ui.User().DragDivider(*lv, 3, {1700, 1900, 2100}); }), 4);
    EXPECT_EQ(HeaderWidths(), (std::vector<float>{1200, 0, 2100, 0, 1600}));
    // Dropped among the shown ones: the user's move alone.
    EXPECT_EQ(headerWrites([this] { ui.User().DragHeader(*lv, 5, 4); }), 1);
    EXPECT_EQ(DisplayOrder(), (std::vector<int32_t>{4, 2, 1, 5, 3}));
    EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:1", "Column2:1300:0:1", "Column3:2100:-1:3",
                                "Column4:1500:0:1", "Column5:1600:-1:2"}));

    // A hidden column's divider: every step closes it again.
    ui.User().ClickHeader(*lv, 1);
    EXPECT_EQ(headerWrites([this] { ui.User().DragDivider(*lv, 2, {300, 600}); }), 6);
    EXPECT_EQ(HeaderWidths(), (std::vector<float>{1200, 0, 2100, 0, 1600}));
    // Dropped in front of the hidden ones: they are parked again, the one met last leftmost.
    EXPECT_GT(headerWrites([this] { ui.User().DragHeader(*lv, 3, 1); }), 1);
    EXPECT_EQ(DisplayOrder(), (std::vector<int32_t>{4, 2, 3, 1, 5}));
    EXPECT_EQ(Model(), (Strings{"Column1:1200:-1:2", "Column2:1300:0:1", "Column3:2100:-1:1",
                                "Column4:1500:0:1", "Column5:1600:-1:3"}));
}
