// The order in which the popup's item runs the field chooser: the dialog gets its model before
// it loads, RefreshList comes once it has unloaded, and it is released before the menu returns.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "addon/frmFieldChooser.h"
#include "addon/frmPopup.h"
#include <kolvex/headless/HeadlessBackend.h>

#include "tests/addon/ModelFixture.h"

namespace {

// Writes into the same list as the test body, so the event and the test's own entries end up in
// one sequence that shows their order.
struct Recorder : kolvex::frmPopup::Events {
    void RefreshList() override {
        auto dlg = wDialog.lock();
        aSteps.push_back(std::string("RefreshList, dialog ") + (!dlg              ? "released"
                                                                : dlg->IsLoaded() ? "loaded"
                                                                                  : "unloaded"));
    }
    // Held weakly, since a shared_ptr here would keep the dialog alive and the last step would
    // then always read "kept".
    std::weak_ptr<kx::forms::Form> wDialog;
    std::vector<std::string> aSteps;
};

} // namespace

TEST(frmPopupOrder, TheDialogLoadsOnTheModelAndRefreshListComesAfterItUnloadedBeforeItIsReleased) {
    kx::headless::HeadlessBackend ui;
    auto frm = std::make_shared<kolvex::frmPopup>();
    Recorder rec;
    frm->SetEventSink(&rec);
    // A was added first, but its last number is 2 and B's is 1, so the dialog is expected to list
    // "BA".
    frm->SetColumns(kxtest::ModelOf({{"A", 1, -1, 2}, {"B", 2, -1, 1}}));
    frm->SetPopupCaption("Columns");
    // Both scripts have to be in place before Popup, which runs the menu and the dialog chosen
    // from it before it returns.
    ui.ExpectPopup(
        [](kx::forms::Menu& mn, kx::headless::ScriptedUser& user) { user.ChooseItem(mn, "miFieldChooser"); });
    ui.ExpectModal("frmFieldChooser", [&](kx::forms::Form& f, kx::headless::ScriptedUser& user) {
        auto& dlg = dynamic_cast<kolvex::frmFieldChooser&>(f);
        rec.wDialog = std::static_pointer_cast<kx::forms::Form>(f.shared_from_this());
        std::string listed;
        for (const auto& item : *dlg.lvColumns->ListItems()) {
            listed += item->Text();
        }
        rec.aSteps.push_back("shown " + dlg.Caption() + " " + listed);
        user.Click(*dlg.btOk);
    });
    frm->Popup();
    rec.aSteps.push_back(std::string("menu returned, dialog ") +
                         (rec.wDialog.expired() ? "released" : "kept"));
    ui.Verify();
    // Comparing the whole list also catches a missing or a second RefreshList, not just a wrong
    // order.
    EXPECT_EQ(rec.aSteps, (std::vector<std::string>{"shown Columns BA", "RefreshList, dialog unloaded",
                                                    "menu returned, dialog released"}));
    // rec is declared after frm and so destroyed first; detaching it keeps the form from holding a
    // pointer to a dead sink.
    frm->SetEventSink(nullptr);
}
