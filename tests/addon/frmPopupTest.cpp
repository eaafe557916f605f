/*
 * Drives the popup form through a headless backend: a test scripts what the user does in the menu,
 * and in the dialog where one opens, then calls Popup and compares what was shown or changed. The
 * cases go from the form's initial state, through its captions and late-bound access, to the full
 * path from menu item to field chooser and RefreshList. Scripts are registered before Popup
 * because they run inside it, and results leave them through captured locals that are checked
 * afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addon/frmFieldChooser.h"
#include "addon/frmPopup.h"
#include <kolvex/headless/HeadlessBackend.h>

#include "tests/addon/ModelFixture.h"

using kolvex::frmPopup;

namespace {

// What the user saw of each popup: the menu's name and its items' captions.
std::vector<std::string> Seen(kx::forms::Menu& p_mn) {
    // The menu's name comes first and then one name=caption entry per item, so a single comparison
    // covers count, order and text. A menu without items gives just its name.
    std::vector<std::string> seen{p_mn.Name()};
    for (const auto& item : p_mn.Items()) {
        seen.push_back(item->Name() + "=" + item->Caption());
    }
    return seen;
}

struct RefreshCounter : kolvex::frmPopup::Events {
    void RefreshList() override { ++nRaised; }
    int nRaised = 0;
};

} // namespace

TEST(frmPopup, IsAHiddenHolderOfOneMenuWithOneItem) {
    kx::headless::HeadlessBackend ui;
    auto frm = std::make_shared<frmPopup>();
    EXPECT_EQ(frm->Name(), "frmPopup");
    EXPECT_EQ(frm->Caption(), "Temporary");
    ASSERT_EQ(frm->Menus().size(), 1u);
    // Compares pointers: the accessor and the menu list must give the same object, not two menus
    // that look alike.
    EXPECT_EQ(frm->Menus()[0], frm->mnListPopUp());
    EXPECT_EQ(frm->mnListPopUp()->Caption(), "mnListPopUp");
    EXPECT_EQ(Seen(*frm->mnListPopUp()),
              (std::vector<std::string>{"mnListPopUp", "miFieldChooser=Field Chooser..."}));
    EXPECT_FALSE(frm->Columns());
    EXPECT_EQ(frm->PopupCaption(), "");
    EXPECT_EQ(frm->PopupCancelButton(), "");
    EXPECT_EQ(frm->PopupOkButton(), "");

    std::vector<std::string> seen;
    // Looks again from inside the popup, since the checks above only saw the menu at rest.
    ui.ExpectPopup([&](kx::forms::Menu& mn, kx::headless::ScriptedUser&) { seen = Seen(mn); });
    frm->Popup();
    ui.Verify();
    EXPECT_EQ(seen, (std::vector<std::string>{"mnListPopUp", "miFieldChooser=Field Chooser..."}));
    EXPECT_FALSE(ui.IsShown(*frm)); // the menu shows, never the form
}

TEST(frmPopup, ACaptionNamesTheItemAndAnEmptyOneLeavesItAsItLastWas) {
    kx::headless::HeadlessBackend ui;
    auto frm = std::make_shared<frmPopup>();
    // The steps share one form and depend on their order. The third sets an empty caption and
    // still expects "Columns", left by the second; on a fresh form it would be "Field Chooser...",
    // as in the first.
    const struct {
        const char* sCaption;
        const char* sItem;
    } steps[] = {{"", "Field Chooser..."}, {"Columns", "Columns"}, {"", "Columns"}, {"Felder", "Felder"}};
    for (const auto& s : steps) {
        frm->SetPopupCaption(s.sCaption);
        std::string item;
        ui.ExpectPopup(
            [&](kx::forms::Menu& mn, kx::headless::ScriptedUser&) { item = mn.Items().at(0)->Caption(); });
        frm->Popup();
        ui.Verify();
        EXPECT_EQ(item, s.sItem) << s.sCaption;
    }
}

TEST(frmPopup, MembersAreReachableLateBound) {
    kx::headless::HeadlessBackend ui;
    auto frm = std::make_shared<frmPopup>();
    kx::ObjectRef o = frm;
    auto columns = std::make_shared<kolvex::LColumns>();
    // The collection is an object and goes in through SetProperty, while the strings below are
    // plain values and use LetProperty.
    kx::SetProperty(o, "Columns", kx::Variant(columns));
    kx::LetProperty(o, "PopupCaption", kx::Variant(std::string("Columns")));
    kx::LetProperty(o, "PopupOkButton", kx::Variant(std::string("Apply")));
    kx::LetProperty(o, "PopupCancelButton", kx::Variant(std::string("Leave")));
    EXPECT_EQ(frm->Columns(), columns); // the same collection, not a copy
    EXPECT_EQ(kx::GetProperty(o, "PopupCaption").ToString(), "Columns");
    EXPECT_EQ(frm->PopupOkButton(), "Apply");
    EXPECT_EQ(frm->PopupCancelButton(), "Leave");
    EXPECT_EQ(kx::GetProperty(o, "Caption").ToString(), "Temporary");
    // This user picks nothing, so no dialog has to be scripted.
    ui.ExpectPopup([](kx::forms::Menu&, kx::headless::ScriptedUser&) {});
    kx::CallMethod(o, "Popup");
    ui.Verify();
    EXPECT_EQ(frm->miFieldChooser()->Caption(), "Columns");
}

// The item opens a fresh dialog on the very same collection; only a cancel keeps RefreshList back.
TEST(frmPopup, TheItemOpensTheFieldChooserAndRaisesRefreshListUnlessCancelled) {
    using Action = std::function<void(kolvex::frmFieldChooser&, kx::headless::ScriptedUser&)>;
    // In every case A is unticked first and then the dialog is closed in its own way. With OK, A
    // goes from -1 to 0 and keeps position 1, while B and C move up from 2 and 3 to 1 and 2. The
    // other three expect the starting model, so the untick must not reach it before OK.
    const struct {
        const char* sCase;
        Action fnClose;
        int nRaised;
        std::vector<std::string> aModel;
    } cases[] = {
        {"OK", [](auto& dlg, auto& user) { user.Click(*dlg.btOk); }, 1, {"A:0:1", "B:-1:1", "C:-1:2"}},
        {"Cancel",
         [](auto& dlg, auto& user) { user.Click(*dlg.btCancel); },
         0,
         {"A:-1:1", "B:-1:2", "C:-1:3"}},
        {"Escape", [](auto& dlg, auto& user) { user.Press(dlg, 27); }, 0, {"A:-1:1", "B:-1:2", "C:-1:3"}},
        // The close box is no cancel: the model stays, and the list is applied as it is.
        {"close box", [](auto& dlg, auto& user) { user.Close(dlg); }, 1, {"A:-1:1", "B:-1:2", "C:-1:3"}},
    };
    // Each case builds its own backend, form and model, so an edit accepted in one can't change
    // what the next starts from.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sCase);
        kx::headless::HeadlessBackend ui;
        auto frm = std::make_shared<frmPopup>();
        RefreshCounter counter;
        frm->SetEventSink(&counter);
        auto model = kxtest::ModelOf({{"A", 1, -1, 1}, {"B", 2, -1, 2}, {"C", 3, -1, 3}});
        frm->SetColumns(model);
        // Stays null if the dialog script never runs, and the comparison with model then fails.
        // Being a shared_ptr, it can still be compared after the dialog is gone.
        std::shared_ptr<kolvex::LColumns> edited;
        ui.ExpectPopup([](kx::forms::Menu& mn, kx::headless::ScriptedUser& user) {
            user.ChooseItem(mn, "miFieldChooser");
        });
        ui.ExpectModal("frmFieldChooser", [&](kx::forms::Form& f, kx::headless::ScriptedUser& user) {
            auto& dlg = dynamic_cast<kolvex::frmFieldChooser&>(f);
            edited = dlg.Columns();
            // Rows count from 1, so this is A, the one column that the OK case expects to be
            // hidden.
            user.Tick(*dlg.lvColumns, 1, false);
            c.fnClose(dlg, user);
        });
        frm->Popup();
        ui.Verify();
        EXPECT_EQ(edited, model);
        EXPECT_EQ(counter.nRaised, c.nRaised);
        EXPECT_EQ(kxtest::StateOf(*model), c.aModel);
        // counter goes out of scope before frm, so the form must let go of it first.
        frm->SetEventSink(nullptr);
    }
}
