#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/FileDialog.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/MsgBox.h>
#include <kolvex/forms/TextBox.h>
#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/listview/internal/ListViewProbe.h>
#include <kolvex/window/Window.h>

#include "tests/support/ErrorOf.h"

using namespace kx::forms;
using kx::headless::HeadlessBackend;
using kx::headless::ScriptedUser;
using kx::listview::ListView;

namespace {

// Drops the error number and returns the description. If no description is written the text stays
// empty, so a search for a phrase in it fails the test.
std::string ErrorText(const std::function<void()>& p_fn) {
    std::string description;
    kxtest::ErrorOf(p_fn, &description);
    return description;
}

// A chooser like the field chooser: a list with check boxes, OK and Cancel.
class Chooser : public Form {
public:
    // The list is designed without rows; they come with each load. A script can therefore tick
    // rows only while the form is loaded, inside its ExpectModal step.
    Chooser() : Form("frmChooser") {
        lv = AddControl<ListView>("lvColumns");
        lv->SetCheckboxes(kx::vbTrue);
        ok = AddControl<CommandButton>("btOk");
        ok->SetDefault(kx::vbTrue);
        ok->OnClick = [this] {
            // The ticks are copied out before Unload, because unloading empties the list again.
            // They are appended, so a caller that reuses the dialog clears aTicked first.
            for (const auto& item : *lv->ListItems()) {
                aTicked.push_back(item->Checked() != 0);
            }
            Unload();
        };
        OnLoad = [this] {
            lv->ListItems()->Add("~1", "A");
            lv->ListItems()->Add("~2", "B");
        };
    }
    std::shared_ptr<ListView> lv;
    std::shared_ptr<CommandButton> ok;
    std::vector<bool> aTicked;
};

} // namespace

TEST(Headless, TheScriptAnswersAModalShow) {
    HeadlessBackend ui;
    auto dlg = std::make_shared<Chooser>();
    ui.ExpectModal("frmChooser", [&](Form&, ScriptedUser& user) {
        // Rows count from 1, so this ticks "B", and the Enter that follows makes btOk record
        // false, true.
        user.Tick(*dlg->lv, 2, true);
        user.Press(*dlg, 13); // Enter takes the Default button
    });
    dlg->Show(vbModal);
    EXPECT_EQ(dlg->aTicked, (std::vector<bool>{false, true}));
    EXPECT_FALSE(dlg->IsLoaded());
    EXPECT_NO_THROW(ui.Verify());
}

TEST(Headless, ADialogOpensAnewEachTimeAsDesigned) {
    HeadlessBackend ui;
    auto dlg = std::make_shared<Chooser>();
    for (int round = 0; round < 3; ++round) {
        // The dialog object is reused and aTicked survives the unload, so without this the second
        // round would hold four entries.
        dlg->aTicked.clear();
        // One expectation answers one show, so each round states its own.
        ui.ExpectModal("frmChooser", [&](Form&, ScriptedUser& user) {
            EXPECT_EQ(dlg->lv->ListItems()->Count(), 2); // the rows of this load only
            EXPECT_EQ(dlg->lv->ListItems()->Item(2)->Checked(), kx::vbFalse);
            user.Tick(*dlg->lv, 2, true);
            user.Click(*dlg->ok);
        });
        dlg->Show(vbModal);
        EXPECT_EQ(dlg->aTicked, (std::vector<bool>{false, true})) << "round " << round;
    }
    EXPECT_NO_THROW(ui.Verify());
}

// The script ticks a row and returns without closing the form. Show raises an error that names the
// form, and unloads it.
TEST(Headless, AModalFormTheScriptLeavesOpenFailsInsteadOfHanging) {
    HeadlessBackend ui;
    auto dlg = std::make_shared<Chooser>();
    ui.ExpectModal("frmChooser", [&](Form&, ScriptedUser& user) { user.Tick(*dlg->lv, 1, true); });
    EXPECT_NE(ErrorText([&] { dlg->Show(vbModal); }).find("left the modal form frmChooser open"),
              std::string::npos);
    EXPECT_FALSE(dlg->IsLoaded());
    ASSERT_EQ(ui.Failures().size(), 1u);
    // The error was already caught above, yet Verify still throws: a program that swallows the
    // error cannot hide the failure.
    EXPECT_THROW(ui.Verify(), kx::AutomationError);
}

// Covers both ways a show can miss the script: nothing is expected at all, or the next expected
// form has another name. Either way the error names the form concerned.
TEST(Headless, AnUnexpectedModalShowFails) {
    HeadlessBackend ui;
    auto dlg = std::make_shared<Chooser>();
    EXPECT_NE(ErrorText([&] {
                  dlg->Show(vbModal);
              }).find("nothing in the script answers the modal form frmChooser"),
              std::string::npos);
    ui.ExpectModal("frmOther", [](Form&, ScriptedUser&) {});
    auto second = std::make_shared<Chooser>();
    EXPECT_NE(ErrorText([&] { second->Show(vbModal); }).find("expected the modal form frmOther"),
              std::string::npos);
    EXPECT_FALSE(second->IsLoaded());
}

// The click handler opens a modal form while the menu call is still running. The trace proves the
// nesting: the dialog closes first, then PopupMenu returns.
TEST(Headless, APopupMenuItemOpensANestedModalForm) {
    HeadlessBackend ui;
    auto popup = std::make_shared<Form>("frmPopup");
    auto mn = popup->AddMenu("mnListPopUp", "mnListPopUp");
    auto item = mn->AddItem("miFieldChooser", "Field Chooser...");
    auto dlg = std::make_shared<Chooser>();
    std::vector<std::string> trace;
    item->OnClick = [&] {
        dlg->Show(vbModal);
        trace.push_back("dialog closed");
    };
    ui.ExpectPopup([](Menu& m, ScriptedUser& user) { user.ChooseItem(m, "miFieldChooser"); });
    // Stated after the popup step because the dialog comes up second, from the item's click.
    ui.ExpectModal("frmChooser", [](Form& f, ScriptedUser& user) { user.Close(f); });
    popup->PopupMenu(*mn);
    trace.push_back("menu closed");
    EXPECT_EQ(trace, (std::vector<std::string>{"dialog closed", "menu closed"}));
    EXPECT_TRUE(dlg->aTicked.empty()); // the close box ran no button handler
    EXPECT_NO_THROW(ui.Verify());

    // Leaving the menu without choosing closes it.
    ui.ExpectPopup([](Menu&, ScriptedUser&) {});
    popup->PopupMenu(*mn);
    // An empty popup step chooses nothing, so the click handler does not run and the trace keeps
    // its two entries.
    EXPECT_EQ(trace.size(), 2u);
}

// Three ways to choose an item whose menu is not open: no menu at all, a different menu, and the
// right menu after an earlier choice closed it.
TEST(Headless, AMenuItemCanBeChosenOnlyWhileItsMenuIsShown) {
    auto popup = std::make_shared<Form>("frmPopup");
    auto mn = popup->AddMenu("mnListPopUp", "mnListPopUp");
    auto other = popup->AddMenu("mnOther", "mnOther");
    int clicks = 0;
    mn->AddItem("miFieldChooser", "Field Chooser...")->OnClick = [&] { ++clicks; };
    other->AddItem("miOther", "Other")->OnClick = [&] { ++clicks; };
    // The empty function in the first entry marks the case without a popup; the loop tests for it
    // and acts through User() directly.
    const std::vector<std::pair<std::string, std::function<void(Menu&, ScriptedUser&)>>> steps = {
        {"no menu shown", {}},
        {"another menu shown", [&](Menu&, ScriptedUser& user) { user.ChooseItem(*other, "miOther"); }},
        {"a second choice after the menu closed",
         [](Menu& m, ScriptedUser& user) {
             user.ChooseItem(m, "miFieldChooser");
             user.ChooseItem(m, "miFieldChooser");
         }},
    };
    for (const auto& [what, step] : steps) {
        // A new backend for each case keeps the failures apart, so exactly one is expected every
        // time.
        HeadlessBackend each;
        clicks = 0;
        if (!step) {
            EXPECT_NE(ErrorText([&] { each.User().ChooseItem(*mn, "miFieldChooser"); }).find("it is not shown"),
                      std::string::npos)
                << what;
            EXPECT_EQ(clicks, 0) << what;
        } else {
            each.ExpectPopup(step);
            EXPECT_NE(ErrorText([&] { popup->PopupMenu(*mn); }).find("it is not shown"), std::string::npos)
                << what;
            // At most one, because the third case makes one valid choice before the refused one; a
            // second click would mean the closed menu still answered.
            EXPECT_LE(clicks, 1) << what;
        }
        EXPECT_EQ(each.Failures().size(), 1u) << what;
        EXPECT_THROW(each.Verify(), kx::AutomationError) << what;
    }
}

// Three boxes, of which the second alone has a scripted answer. The others get their first button,
// OK and Yes, so the scripted No was used up by one box.
TEST(Headless, EveryMessageBoxIsRecorded) {
    HeadlessBackend ui;
    EXPECT_EQ(MsgBox("This property can't be updated in design mode", vbCritical, "QzListAddon"), vbOK);
    ui.ExpectMsgBox(vbNo);
    EXPECT_EQ(MsgBox("Save?", vbYesNo | vbQuestion, "Harnix"), vbNo);
    EXPECT_EQ(MsgBox("Again?", vbYesNo), vbYes); // unscripted: the first button
    // Scripted or not, a box is recorded with its prompt, style, title and the answer given.
    ASSERT_EQ(ui.MessageBoxes().size(), 3u);
    EXPECT_EQ(ui.MessageBoxes()[0].sPrompt, "This property can't be updated in design mode");
    EXPECT_EQ(ui.MessageBoxes()[0].nStyle, vbCritical);
    EXPECT_EQ(ui.MessageBoxes()[0].sTitle, "QzListAddon");
    EXPECT_EQ(ui.MessageBoxes()[1].nAnswer, vbNo);
}

TEST(Headless, TheFileDialogTakesTheScriptedFile) {
    HeadlessBackend ui;
    auto page = std::make_shared<Form>("ppGeneral");
    auto dlg = page->AddControl<FileDialog>("ccOpen");
    dlg->SetFileName("before.dat");
    // An expectation without a file plays a user who cancels. The name set before stays as it was,
    // and no error is raised until CancelError is switched on below.
    ui.ExpectFileOpen(std::nullopt);
    dlg->ShowOpen();
    EXPECT_EQ(dlg->FileName(), "before.dat");
    ui.ExpectFileOpen("/tmp/layouts.dat");
    dlg->ShowOpen();
    EXPECT_EQ(dlg->FileName(), "/tmp/layouts.dat");
    dlg->SetCancelError(kx::vbTrue);
    ui.ExpectFileOpen(std::nullopt);
    EXPECT_EQ(ErrorText([&] { dlg->ShowOpen(); }), "Cancel was selected.");
}

// A refused action raises an error and is recorded, and the handler does not run: three refusals,
// no clicks.
TEST(Headless, TheUserCannotDoWhatARealUserCouldNot) {
    HeadlessBackend ui;
    auto f = std::make_shared<Form>("frm");
    auto bt = f->AddControl<CommandButton>("btOff");
    auto txt = f->AddControl<TextBox>("txtLocked");
    int clicks = 0;
    bt->OnClick = [&] { ++clicks; };
    // Has to come before Show, as it checks that a button on a form not yet shown cannot be
    // clicked.
    EXPECT_NE(ErrorText([&] { ui.User().Click(*bt); }).find("not shown"), std::string::npos);
    f->Show();
    bt->SetEnabled(kx::vbFalse);
    txt->SetLocked(kx::vbTrue);
    EXPECT_NE(ErrorText([&] { ui.User().Click(*bt); }).find("disabled"), std::string::npos);
    EXPECT_NE(ErrorText([&] { ui.User().Type(*txt, "x"); }).find("locked"), std::string::npos);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ui.Failures().size(), 3u);
    f->Unload();
}

namespace {
// What a hook on a list's window hears of its header, as "action column width position".
std::vector<std::string>* g_pHeard = nullptr;
// The window procedure that was in place before the hook. It is a global, like the list of what
// was heard, because a window procedure is a plain function and cannot capture anything.
intptr_t g_nListProc = 0;
// Writes down header notifications and passes every message on to the former procedure. Without
// that call the list would not get to handle its own notifications.
intptr_t HearHeader(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam) {
    if (const auto* r = kx::listview::FindHeaderNotification(p_nLParam);
        p_nMsg == kx::listview::WM_NOTIFY && r != nullptr && g_pHeard != nullptr) {
        g_pHeard->push_back(std::to_string(static_cast<int>(r->eAction)) + " " + std::to_string(r->nColumn) +
                            " " + std::to_string(static_cast<int>(r->fWidth)) + " " +
                            std::to_string(r->nPosition));
    }
    return kx::window::CallWindowProc(g_nListProc, p_nHwnd, p_nMsg, p_nWParam, p_nLParam);
}
// Must build the same format as HearHeader, since the two are compared as text: action, column,
// whole width, position.
std::string Heard(kx::listview::EHeaderAction p_e, int32_t p_nColumn, int p_nWidth, int p_nPosition) {
    return std::to_string(static_cast<int>(p_e)) + " " + std::to_string(p_nColumn) + " " +
           std::to_string(p_nWidth) + " " + std::to_string(p_nPosition);
}
} // namespace

TEST(Headless, HeaderDragsBecomeUserActionsInOrder) {
    using kx::listview::EHeaderAction;
    HeadlessBackend ui;
    auto f = std::make_shared<Form>("frmHost");
    auto lv = f->AddControl<ListView>("ListView1");
    lv->SetView(kx::listview::lvwReport);
    for (int i = 1; i <= 3; ++i) {
        lv->ColumnHeaders()->Add(0, "K" + std::to_string(i), "Column" + std::to_string(i), 1440.0f);
    }
    std::vector<std::string> heard;
    g_pHeard = &heard;
    g_nListProc = kx::window::SetWindowLong(lv->hwnd(), kx::window::GWL_WNDPROC,
                                            reinterpret_cast<intptr_t>(&HearHeader));
    f->Show();
    ui.User().DragDivider(*lv, 2, {1500.0f, 1800.0f});
    EXPECT_EQ(lv->ColumnHeaders()->Item(2)->Width(), 1800.0f);
    ui.User().DragHeader(*lv, 3, 1);
    EXPECT_EQ(lv->ColumnHeaders()->Item(3)->Position(), 1);
    ui.User().ClickHeader(*lv, 2);
    ui.User().RightClickHeader(*lv, 1);
    ui.User().RightClickHeader(*lv, 0); // beside the headers
    kx::window::SetWindowLong(lv->hwnd(), kx::window::GWL_WNDPROC, g_nListProc);
    g_pHeard = nullptr;
    // A press on a divider is no left button down; a header drag starts with one.
    EXPECT_EQ(
        heard,
        (std::vector<std::string>{
            Heard(EHeaderAction::haResizing, 2, 1500, 2), Heard(EHeaderAction::haResizing, 2, 1800, 2),
            Heard(EHeaderAction::haResized, 2, 1800, 2), Heard(EHeaderAction::haLeftDown, 3, 1440, 3),
            Heard(EHeaderAction::haDropped, 3, 1440, 1), Heard(EHeaderAction::haLeftDown, 2, 1800, 3),
            Heard(EHeaderAction::haRightClick, 1, 1440, 2), Heard(EHeaderAction::haRightClick, 0, 0, 0)}));
    EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*lv), 8);
    EXPECT_EQ(kx::listview::ListViewProbe::LastNotification(*lv), EHeaderAction::haRightClick);
    EXPECT_NO_THROW(ui.Verify());
    f->Unload();
}

TEST(Headless, TheHeaderIsWorkedOnlyWhereAUserSeesIt) {
    HeadlessBackend ui;
    auto f = std::make_shared<Form>("frmHost");
    auto lv = f->AddControl<ListView>("ListView1");
    for (int i = 1; i <= 3; ++i) {
        lv->ColumnHeaders()->Add(0, "K" + std::to_string(i), "Column" + std::to_string(i), 1440.0f);
    }
    f->Show();
    const std::pair<int16_t, std::function<void(ScriptedUser&)>> cases[] = {
        {kx::listview::lvwList, [&](ScriptedUser& u) { u.DragDivider(*lv, 1, {1000.0f}); }},
        {kx::listview::lvwIcon, [&](ScriptedUser& u) { u.DragHeader(*lv, 3, 1); }},
        {kx::listview::lvwSmallIcon, [&](ScriptedUser& u) { u.ClickHeader(*lv, 1); }},
        {kx::listview::lvwList, [&](ScriptedUser& u) { u.RightClickHeader(*lv, 1); }},
        {kx::listview::lvwReport, [&](ScriptedUser& u) { u.RightClickHeader(*lv, 4); }},
        {kx::listview::lvwReport, [&](ScriptedUser& u) { u.RightClickHeader(*lv, -1); }},
    };
    // No structured binding here: clang 14 cannot capture one in a lambda.
    for (const auto& c : cases) {
        lv->SetView(c.first);
        EXPECT_NE(ErrorText([&] { c.second(ui.User()); }).find("cannot"), std::string::npos) << "view " << c.first;
    }
    ASSERT_EQ(ui.Failures().size(), std::size(cases));
    EXPECT_NE(ui.Failures()[0].find("it shows no column headers"), std::string::npos) << ui.Failures()[0];
    EXPECT_EQ(kx::listview::ListViewProbe::NotificationsHandled(*lv), 0);
    EXPECT_EQ(lv->ColumnHeaders()->Item(1)->Width(), 1440.0f);
    EXPECT_EQ(lv->ColumnHeaders()->Item(3)->Position(), 3);
    f->Unload();
}

TEST(Headless, ProgramChangesReachThePeers) {
    HeadlessBackend ui;
    auto f = std::make_shared<Form>("frmHost");
    auto lv = f->AddControl<ListView>("ListView1");
    lv->ColumnHeaders()->Add(0, "K1", "Column1");
    // Forgets the changes reported while the form was being built, so the list below holds just
    // the two that follow.
    ui.ClearChanges();
    lv->ColumnHeaders()->Item(1)->SetWidth(0.0f);
    f->SetCaption("Harnix");
    // A column's new width is reported as a change of the list's ColumnHeaders, not of the single
    // column.
    EXPECT_EQ(ui.Changes(), (std::vector<std::string>{"ListView1.ColumnHeaders", "frmHost.Caption"}));
}

// The program never opens a file dialog, so the step is still waiting when Verify runs, and the
// error names the first such step.
TEST(Headless, StepsThatNeverCameFailVerify) {
    HeadlessBackend ui;
    ui.ExpectFileOpen("x");
    EXPECT_NE(ErrorText([&] { ui.Verify(); }).find("never came, the first a file dialog"), std::string::npos);
}
