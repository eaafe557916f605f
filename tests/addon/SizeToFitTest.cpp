// Columns sized to fit their caption and texts: from the header's menu (the column
// right-clicked, or every shown one) and by a double click on a divider.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/addon/StoredAddonFixture.h"

using kx::headless::HeadlessBackend;
using kx::headless::ScriptedUser;
using kxtest::LayoutBytes;
using Strings = std::vector<std::string>;

namespace {

// The headless measure: each character kCharTwips, and the margin.
float Fit(size_t p_nChars) {
    return static_cast<float>(p_nChars) * HeadlessBackend::kCharTwips + HeadlessBackend::kColumnMarginTwips;
}

class SizeToFit : public kxtest::StoredAddonTest {
protected:
    // Columns 2 and 4 hidden; rows whose texts are wider than some captions.
    void LoadWithRows(bool p_bSizeItems) {
        WriteLayoutFile(LayoutBytes::Directory({{1, 2}}) + LayoutBytes::Layout(kxtest::TwoHidden()));
        nlohmann::json props = Properties(1);
        if (p_bSizeItems) {
            props["PopupSizeItems"] = true;
        }
        Load(props);
        auto row = lv->ListItems()->Add("", "Élan vital, long text"); // 21 characters
        row->SetSubItems(2, "a somewhat longer text, col 3"); // 29
        lv->ListItems()->Add("", "short")->SetSubItems(4, "x");
    }
    // Right click on the column and choose the item of that caption; answers the captions.
    Strings Choose(int32_t p_nColumn, const std::string& p_sCaption) {
        Strings seen;
        ui.ExpectPopup([&seen, p_sCaption](kx::forms::Menu& mn, ScriptedUser& user) {
            for (const auto& item : mn.Items()) {
                seen.push_back(item->Caption() + (item->Enabled() != 0 ? "" : " (off)"));
            }
            for (const auto& item : mn.Items()) {
                if (item->Caption() == p_sCaption) {
                    user.ChooseItem(mn, item->Name());
                    return;
                }
            }
        });
        ui.User().RightClickHeader(*lv, p_nColumn);
        ui.Verify();
        return seen;
    }
};

} // namespace

TEST_F(SizeToFit, TheItemsComeOnlyWithTheSetting) {
    LoadWithRows(false);
    EXPECT_EQ(Choose(1, ""), Strings{"Field Chooser..."});
    Unload();
    LoadWithRows(true);
    EXPECT_EQ(Choose(1, ""), (Strings{"Field Chooser...", "Size Column to Fit", "Size All Columns to Fit"}));
    // Beside the headers there is no column to size.
    EXPECT_EQ(Choose(0, ""), (Strings{"Field Chooser...", "Size Column to Fit (off)", "Size All Columns to Fit"}));
}

TEST_F(SizeToFit, TheColumnRightClickedTakesItsWidestTextAndTheModelKeepsIt) {
    LoadWithRows(true);
    Choose(3, "Size Column to Fit");
    EXPECT_EQ(HeaderWidths(), (std::vector<float>{1200, 0, Fit(29), 0, 1600}));
    EXPECT_EQ(Model()[2], "Column3:" + std::to_string(static_cast<int>(Fit(29))) + ":-1:2");
    Choose(1, "Size Column to Fit");
    EXPECT_EQ(HeaderWidths()[0], Fit(21));
}

TEST_F(SizeToFit, AllColumnsSizesTheShownOnesAndHiddenOnesStayClosed) {
    LoadWithRows(true);
    Choose(5, "Size All Columns to Fit");
    // Column5's widest is its caption.
    EXPECT_EQ(HeaderWidths(), (std::vector<float>{Fit(21), 0, Fit(29), 0, Fit(7)}));
    EXPECT_EQ(Model()[1], "Column2:1300:0:1");
    EXPECT_EQ(addon->HiddenCount(), 2);
}

TEST_F(SizeToFit, ADoubleClickOnADividerSizesItsColumnAsAResize) {
    LoadWithRows(false);
    ui.User().DoubleClickDivider(*lv, 1);
    EXPECT_EQ(HeaderWidths(), (std::vector<float>{Fit(21), 0, 1400, 0, 1600}));
    EXPECT_EQ(Model()[0], "Column1:" + std::to_string(static_cast<int>(Fit(21))) + ":-1:1");
    // On a hidden column's divider: it stays closed.
    ui.User().DoubleClickDivider(*lv, 2);
    EXPECT_EQ(HeaderWidths()[1], 0);
    EXPECT_EQ(Model()[1], "Column2:1300:0:1");
}
