// The field chooser's search box: typing narrows the list, ignoring case and accents; what
// the filter hides keeps its tick and place; Escape clears before it cancels.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addon/frmFieldChooser.h"
#include "tests/addon/ModelFixture.h"
#include "tests/addon/StoredAddonFixture.h"
#include <kolvex/headless/HeadlessBackend.h>

using kolvex::frmFieldChooser;
using kx::forms::Form;
using kx::headless::HeadlessBackend;
using kx::headless::ScriptedUser;
using kxtest::ModelOf;
using kxtest::StateOf;
using Strings = std::vector<std::string>;

namespace {

// Reads the list control, not the model, so a row the filter hides is missing from the result. A
// ticked and selected row comes out as "DATE due x*".
Strings Entries(const kx::listview::ListView& p_lv) {
    Strings out;
    for (const auto& item : *p_lv.ListItems()) {
        out.push_back(item->Text() + (item->Checked() != 0 ? " x" : " -") + (item->Selected() != 0 ? "*" : ""));
    }
    return out;
}

// Six columns in display order Name, Ship date, Résumé, Order date, then hidden DATE due, Price.
std::shared_ptr<kolvex::LColumns> SixColumns() {
    // Each row holds caption, Index, Visible and Position. Both hidden columns have Position 1,
    // which does not order them: they follow the shown ones in model order.
    return ModelOf({{"Name", 1, -1, 1},
                    {"Ship date", 2, -1, 2},
                    {"Résumé", 3, -1, 3},
                    {"Order date", 4, -1, 4},
                    {"DATE due", 5, 0, 1},
                    {"Price", 6, 0, 1}});
}

// Read off the dialog after its modal Show has returned, so it tells how the run ended, not what
// happened during it.
struct Outcome {
    kx::VBool bCancelled = kx::vbFalse;
    bool bShownAtTheEnd = false;
};

// Runs the script inside a modal chooser working on the given model. The script has to end the
// dialog itself, by OK, Cancel or Escape, and must copy out any list contents it wants checked
// later.
Outcome ShowWithSearch(const std::shared_ptr<kolvex::LColumns>& p_oModel,
                   const std::function<void(frmFieldChooser&, ScriptedUser&)>& p_fnScript) {
    HeadlessBackend ui;
    auto dlg = std::make_shared<frmFieldChooser>();
    dlg->SetColumns(p_oModel);
    dlg->SetSearchBox(kx::vbTrue);
    // Registered before Show, because a modal Show comes back only when the dialog is done. The
    // script gets the dialog by its own type, for its members, instead of the plain Form passed
    // in.
    ui.ExpectModal("frmFieldChooser", [&](Form&, ScriptedUser& user) { p_fnScript(*dlg, user); });
    dlg->Show(kx::forms::vbModal);
    ui.Verify();
    return {dlg->IsCancaled(), ui.IsShown(*dlg)};
}

} // namespace

TEST(ChooserSearch, TheBoxSitsAboveTheListAndTheDialogGrowsByItsHeightOnly) {
    frmFieldChooser dlg;
    dlg.SetSearchBox(kx::vbTrue);
    dlg.SetSearchBox(kx::vbTrue); // once only
    EXPECT_EQ(dlg.ClientWidth(), 3030);
    // The 375 is the box's 315 plus a gap of 60. Were the second SetSearchBox to grow the dialog
    // again, the height would be 5640 instead of 5265.
    EXPECT_EQ(dlg.ClientHeight(), 4890 + 375);
    struct Place {
        const char* sName;
        int32_t nLeft, nTop, nWidth, nHeight;
    };
    // The list keeps its height of 4335 and starts at 375, right below the box and its gap. OK and
    // Cancel end at 5190, 75 above the bottom edge.
    for (const Place& p : {Place{"txtSearch", 0, 0, 2415, 315}, Place{"lvColumns", 0, 375, 2415, 4335},
                           Place{"btUp", 2520, 1455, 375, 495}, Place{"btDown", 2520, 2535, 375, 495},
                           Place{"btTickShown", 2520, 3615, 375, 375}, Place{"btUntickShown", 2520, 4095, 375, 375},
                           Place{"btOk", 480, 4815, 1215, 375}, Place{"btCancel", 1800, 4815, 1215, 375}}) {
        auto ctl = dlg.FindControl(p.sName);
        ASSERT_TRUE(ctl) << p.sName;
        EXPECT_EQ((std::vector<int32_t>{ctl->Left(), ctl->Top(), ctl->Width(), ctl->Height()}),
                  (std::vector<int32_t>{p.nLeft, p.nTop, p.nWidth, p.nHeight}))
            << p.sName;
    }
    EXPECT_EQ(dlg.txtSearch->AccessibleName(), "Search Columns");
    EXPECT_EQ(dlg.btTickShown->AccessibleName(), "Tick All Shown");
    EXPECT_EQ(dlg.btUntickShown->AccessibleName(), "Untick All Shown");
    // Without the setting txtSearch stays null, so code that uses the box has to test for it
    // first.
    frmFieldChooser plain;
    EXPECT_FALSE(plain.txtSearch);
    EXPECT_EQ(plain.SearchBox(), kx::vbFalse);
}

TEST(ChooserSearch, EachKeyNarrowsTheListIgnoringCaseAndAccents) {
    std::vector<Strings> seen;
    ShowWithSearch(SixColumns(), [&](frmFieldChooser& d, ScriptedUser& u) {
        // Each Type replaces the text before it: "resume" finds its column although "DATE D" was
        // typed just earlier. The final empty text lifts the filter.
        for (const char* typed : {"d", "da", "dat", "DATE D", "resume", "x", ""}) {
            u.Type(*d.txtSearch, typed);
            seen.push_back(Entries(*d.lvColumns));
        }
        u.Click(*d.btCancel);
    });
    // The text may match anywhere in a caption, so "d" finds "Ship date". "DATE D" needs the blank
    // and a d after it, which leaves out "Order date", where the word stands last.
    EXPECT_EQ(seen, (std::vector<Strings>{
                        {"Ship date x", "Order date x", "DATE due -"},
                        {"Ship date x", "Order date x", "DATE due -"},
                        {"Ship date x", "Order date x", "DATE due -"},
                        {"DATE due -"},
                        {"Résumé x"},
                        {},
                        {"Name x", "Ship date x", "Résumé x", "Order date x", "DATE due -", "Price -"},
                    }));
}

TEST(ChooserSearch, TicksAndMovesWhileFilteredReachTheModelOnOk) {
    auto model = SixColumns();
    Strings cleared;
    ShowWithSearch(model, [&](frmFieldChooser& d, ScriptedUser& u) {
        u.Type(*d.txtSearch, "date");
        // Row numbers count the filtered list: 1 is Ship date, 2 Order date, 3 DATE due.
        u.Tick(*d.lvColumns, 1, false); // Ship date
        u.Tick(*d.lvColumns, 3, true);  // DATE due
        u.ClickItem(*d.lvColumns, 3);
        u.Click(*d.btUp); // above Order date, and so above Résumé's place too
        u.Click(*d.btUp);
        u.Type(*d.txtSearch, "");
        cleared = Entries(*d.lvColumns);
        u.Click(*d.btOk);
    });
    // The three dates held places 2, 4 and 5 of the full list and trade only those among
    // themselves: DATE due takes 2, Ship date 4, Order date 5. Name, Résumé and Price do not move.
    EXPECT_EQ(cleared, (Strings{"Name x", "DATE due x*", "Résumé x", "Ship date -", "Order date x", "Price -"}));
    // In model order, as caption, Visible and Position. Ticked columns are numbered down the full
    // list, so DATE due gets 2 and Résumé 3; the unticked Ship date falls back to 1.
    EXPECT_EQ(StateOf(*model), (Strings{"Name:-1:1", "Ship date:0:1", "Résumé:-1:3", "Order date:-1:4",
                                        "DATE due:-1:2", "Price:0:1"}));
}

TEST(ChooserSearch, OkWhileFilteredWritesTheEntriesFilteredOutToo) {
    auto model = SixColumns();
    ShowWithSearch(model, [&](frmFieldChooser& d, ScriptedUser& u) {
        u.Tick(*d.lvColumns, 6, true); // Price
        u.Type(*d.txtSearch, "name");
        u.Click(*d.btOk);
    });
    // Only Name was in the list at OK, yet Price keeps its tick and becomes the fifth shown
    // column. Writing just the visible rows would lose that tick and the numbering of the others.
    EXPECT_EQ(StateOf(*model), (Strings{"Name:-1:1", "Ship date:-1:2", "Résumé:-1:3", "Order date:-1:4",
                                        "DATE due:0:1", "Price:-1:5"}));
}

TEST(ChooserSearch, TickingAndUntickingEveryEntryShownKeepsAColumn) {
    struct Case {
        const char* sWhat;
        const char* sFilter;
        bool bTick;
        Strings aAfter; // every entry, the filter cleared
    };
    // In the last case the buttons may not leave every column hidden, so the first entry, Name,
    // keeps its tick. Unticking the dates needs no such rescue, as Name and Résumé remain ticked.
    const std::vector<Case> cases = {
        {"tick the dates", "date", true,
         {"Name x", "Ship date x", "Résumé x", "Order date x", "DATE due x", "Price -"}},
        {"untick the dates", "date", false,
         {"Name x", "Ship date -", "Résumé x", "Order date -", "DATE due -", "Price -"}},
        {"untick all", "", false, {"Name x", "Ship date -", "Résumé -", "Order date -", "DATE due -", "Price -"}},
    };
    for (const Case& c : cases) {
        Strings after;
        ShowWithSearch(SixColumns(), [&](frmFieldChooser& d, ScriptedUser& u) {
            u.Type(*d.txtSearch, c.sFilter);
            u.Click(c.bTick ? *d.btTickShown : *d.btUntickShown);
            // The filter goes before the entries are read, so that the ones it hid are compared
            // too.
            u.Type(*d.txtSearch, "");
            after = Entries(*d.lvColumns);
            u.Click(*d.btCancel);
        });
        EXPECT_EQ(after, c.aAfter) << c.sWhat;
    }
    // The first entry filtered out, unticked, and every other one unticked: it is ticked again.
    Strings after;
    ShowWithSearch(SixColumns(), [&](frmFieldChooser& d, ScriptedUser& u) {
        u.Tick(*d.lvColumns, 1, false);
        u.Type(*d.txtSearch, "e");
        u.Click(*d.btUntickShown);
        u.Type(*d.txtSearch, "");
        after = Entries(*d.lvColumns);
        u.Click(*d.btCancel);
    });
    EXPECT_EQ(after, (Strings{"Name x", "Ship date -", "Résumé -", "Order date -", "DATE due -", "Price -"}));
}

TEST(ChooserSearch, EscapeInABoxWithTextClearsItAndInAnEmptyOneCancels) {
    auto model = SixColumns();
    Strings afterFirst;
    Outcome run = ShowWithSearch(model, [&](frmFieldChooser& d, ScriptedUser& u) {
        u.Type(*d.txtSearch, "price");
        u.Tick(*d.lvColumns, 1, true);
        // Focus is put back on the box after the tick in the list, since the test is about Escape
        // pressed there.
        u.Focus(*d.txtSearch);
        u.Press(d, 27);
        // Taken between the two presses: the first one must leave the dialog open with all six
        // entries back and the new tick on Price kept.
        afterFirst = Entries(*d.lvColumns);
        EXPECT_EQ(d.txtSearch->Text(), "");
        u.Press(d, 27);
    });
    EXPECT_EQ(afterFirst.size(), 6u);
    EXPECT_EQ(afterFirst.back(), "Price x");
    EXPECT_EQ(run.bCancelled, kx::vbTrue);
    // The tick was made in the dialog only; cancelling leaves the model's Price hidden.
    EXPECT_EQ(StateOf(*model)[5], "Price:0:1");
}

namespace {

// A suite name of its own is needed: googletest does not allow TEST and TEST_F to share one.
class ChooserSearchSetting : public kxtest::StoredAddonTest {};

} // namespace

TEST_F(ChooserSearchSetting, OnItIsStoredAndTheChooserHasTheBoxOffNeither) {
    for (bool on : {false, true}) {
        nlohmann::json props = Properties(0);
        if (on) {
            // Set only in the second round, so the first one shows what a form without the
            // property does.
            props["ChooserSearch"] = true;
        }
        Load(props);
        bool hasBox = false;
        // Both expectations stand before the right click, because that one click opens the menu,
        // whose choice in turn opens the chooser.
        ui.ExpectPopup([](kx::forms::Menu& mn, ScriptedUser& user) { user.ChooseItem(mn, "miFieldChooser"); });
        ui.ExpectModal("frmFieldChooser", [&](kx::forms::Form& frm, ScriptedUser& user) {
            auto& dlg = dynamic_cast<frmFieldChooser&>(frm);
            hasBox = dlg.txtSearch != nullptr;
            user.Click(*dlg.btCancel);
        });
        ui.User().RightClickHeader(*lv, 1);
        ui.Verify();
        EXPECT_EQ(hasBox, on);
        kx::container::PropertyBag bag;
        addon->RaiseWriteProperties(bag);
        const auto& entries = bag.Entries();
        // The property is written only when on; a form that leaves it off gets no entry at all,
        // not one holding false.
        EXPECT_EQ(std::any_of(entries.begin(), entries.end(), [](const auto& p_e) { return p_e.first == "ChooserSearch"; }), on);
        Unload();
    }
}
