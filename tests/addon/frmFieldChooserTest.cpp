/*
 * Drives the dialog in which a user ticks, unticks and reorders columns, and checks what reaches
 * the column model. ShowChooser opens it modally on a headless backend and a script plays the
 * user; afterwards the model is compared as name, Visible and Position. Entries list the shown
 * columns by Position and then the hidden ones. OK numbers the ticked entries from 1 downwards,
 * while unticked ones keep their old Position; the other ways out leave the model as it was.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addon/frmFieldChooser.h"
#include <kolvex/headless/HeadlessBackend.h>

#include "tests/addon/ModelFixture.h"

using kolvex::frmFieldChooser;
using kx::forms::Form;
using kx::headless::HeadlessBackend;
using kx::headless::ScriptedUser;
using kxtest::ColSpec;
using kxtest::ModelOf;
using kxtest::StateOf;

namespace {

// "Text tick" of each entry, top first; a "*" marks the selected one.
std::vector<std::string> Entries(const kx::listview::ListView& p_lv) {
    std::vector<std::string> out;
    for (const auto& item : *p_lv.ListItems()) {
        out.push_back(item->Text() + (item->Checked() != 0 ? " x" : " -") + (item->Selected() != 0 ? "*" : ""));
    }
    return out;
}

using Script = std::function<void(frmFieldChooser&, ScriptedUser&)>;

// The entries are recorded while the dialog is open, the flag after it has closed.
struct Outcome {
    std::vector<std::string> aOpened; // the entries as the dialog opened
    kx::VBool bCancelled;
};

// Shows a fresh dialog on the model modally, as the header's popup does, the user acting by
// the script.
Outcome ShowChooser(const std::shared_ptr<kolvex::LColumns>& p_oModel, const Script& p_fnScript) {
    HeadlessBackend ui;
    auto dlg = std::make_shared<frmFieldChooser>();
    // The model has to be set before the dialog is shown, because the list is filled from it on
    // opening.
    dlg->SetColumns(p_oModel);
    Outcome out;
    // The script is registered first and runs inside the modal Show below. It can capture locals
    // by reference because they outlive that call.
    ui.ExpectModal("frmFieldChooser", [&](Form&, ScriptedUser& user) {
        out.aOpened = Entries(*dlg->lvColumns);
        p_fnScript(*dlg, user);
    });
    dlg->Show(kx::forms::vbModal);
    ui.Verify();
    // Read after Show has returned, so the flag must survive the closing of the dialog.
    out.bCancelled = dlg->IsCancaled();
    return out;
}

} // namespace

TEST(frmFieldChooser, HasItsFormSettingsAndControlsInPlace) {
    frmFieldChooser dlg;
    EXPECT_EQ(dlg.Caption(), "Field Chooser");
    EXPECT_EQ(dlg.BorderStyle(), kx::forms::vbFixedDialog);
    EXPECT_EQ(dlg.MinButton(), kx::vbFalse);
    EXPECT_EQ(dlg.MaxButton(), kx::vbFalse);
    EXPECT_EQ(dlg.ControlBox(), kx::vbTrue);
    EXPECT_EQ(dlg.ShowInTaskbar(), kx::vbFalse);
    EXPECT_EQ(dlg.StartUpPosition(), kx::forms::vbStartUpOwner);
    EXPECT_EQ(dlg.ClientWidth(), 3030);
    EXPECT_EQ(dlg.ClientHeight(), 4890);
    ASSERT_TRUE(dlg.Icon());
    EXPECT_EQ(dlg.Icon()->Width(), 16);
    struct Place {
        const char* sName;
        int32_t nLeft, nTop, nWidth, nHeight;
    };
    for (const Place& p : {Place{"lvColumns", 0, 0, 2415, 4335}, Place{"btUp", 2520, 1080, 375, 495},
                           Place{"btDown", 2520, 2160, 375, 495}, Place{"btOk", 480, 4440, 1215, 375},
                           Place{"btCancel", 1800, 4440, 1215, 375}}) {
        auto ctl = dlg.FindControl(p.sName);
        ASSERT_TRUE(ctl) << p.sName;
        EXPECT_EQ((std::vector<int32_t>{ctl->Left(), ctl->Top(), ctl->Width(), ctl->Height()}),
                  (std::vector<int32_t>{p.nLeft, p.nTop, p.nWidth, p.nHeight}))
            << p.sName;
    }
    EXPECT_EQ(dlg.lvColumns->View(), kx::listview::lvwReport);
    EXPECT_EQ(dlg.lvColumns->Checkboxes(), kx::vbTrue);
    ASSERT_EQ(dlg.lvColumns->ColumnHeaders()->Count(), 1);
    auto header = dlg.lvColumns->ColumnHeaders()->Item(1);
    EXPECT_EQ(header->Text(), "ItemName");
    EXPECT_EQ(header->Key(), "");
    EXPECT_NEAR(header->Width(), 2340.0f, 1.0f);
    for (const auto& bt : {dlg.btUp, dlg.btDown}) {
        EXPECT_EQ(bt->Style(), kx::forms::vbButtonGraphical);
        ASSERT_TRUE(bt->GetPicture());
        EXPECT_EQ(bt->GetPicture()->Width(), 11);
        EXPECT_EQ(bt->GetPicture()->Height(), 11);
    }
    // The arrows point up and down: the tip row of each has one black pixel.
    EXPECT_NE(dlg.btUp->GetPicture()->Pixel(5, 1), 0u);
    EXPECT_NE(dlg.btDown->GetPicture()->Pixel(5, 9), 0u);
    EXPECT_EQ(dlg.btOk->Caption(), "Ok");
    // Being the default button is what lets Enter on the list confirm the dialog, which a later
    // case relies on.
    EXPECT_EQ(dlg.btOk->Default(), kx::vbTrue);
    EXPECT_EQ(dlg.btCancel->Caption(), "Cancel");
    // The button does not claim Escape for itself. Cancelling by that key therefore depends on key
    // handling, which the tests below try on each control and on the form.
    EXPECT_EQ(dlg.btCancel->Cancel(), kx::vbFalse);
}

TEST(frmFieldChooser, TheUsersChoicesReachTheModelOnOk) {
    struct Case {
        const char* sWhat;
        std::vector<ColSpec> aCols;
        Script fnScript;
        std::vector<std::string> aOpened;
        std::vector<std::string> aModel; // after OK
    };
    auto ok = [](frmFieldChooser& d, ScriptedUser& u) { u.Click(*d.btOk); };
    // Rows are counted from the top and hidden columns come last, so row 3 in the case of the
    // hidden one ticked is B. Unticking B of four gives A 1, C 2 and D 3, while B keeps its 2.
    // Moving the unticked C to the top changes no number, since only ticked entries are counted: A
    // and B remain 1 and 2.
    const std::vector<Case> cases = {
        {"unchanged", {{"A", 1, -1, 3}, {"B", 2, -1, 1}, {"C", 3, -1, 2}}, ok, {"B x", "C x", "A x"},
         {"A:-1:3", "B:-1:1", "C:-1:2"}},
        {"hidden below",
         {{"A", 1, -1, 2}, {"B", 2, 0, 1}, {"C", 3, -1, 1}, {"D", 4, -1, 3}},
         ok,
         {"C x", "A x", "D x", "B -"},
         {"A:-1:2", "B:0:1", "C:-1:1", "D:-1:3"}},
        {"second of four unticked",
         {{"A", 1, -1, 1}, {"B", 2, -1, 2}, {"C", 3, -1, 3}, {"D", 4, -1, 4}},
         [](frmFieldChooser& d, ScriptedUser& u) {
             u.Tick(*d.lvColumns, 2, false);
             u.Click(*d.btOk);
         },
         {"A x", "B x", "C x", "D x"},
         {"A:-1:1", "B:0:1", "C:-1:2", "D:-1:3"}},
        {"hidden one ticked",
         {{"A", 1, -1, 1}, {"B", 2, 0, 4}, {"C", 3, -1, 2}},
         [](frmFieldChooser& d, ScriptedUser& u) {
             u.Tick(*d.lvColumns, 3, true);
             u.Click(*d.btOk);
         },
         {"A x", "C x", "B -"},
         {"A:-1:1", "B:-1:3", "C:-1:2"}},
        {"unticked one moved to the top",
         {{"A", 1, -1, 1}, {"B", 2, -1, 2}, {"C", 3, 0, 1}},
         [](frmFieldChooser& d, ScriptedUser& u) {
             // The arrow buttons act on the selected entry, so it has to be clicked first. Two
             // clicks bring C from row 3 to row 1.
             u.ClickItem(*d.lvColumns, 3);
             u.Click(*d.btUp);
             u.Click(*d.btUp);
             u.Click(*d.btUp); // already on top: nothing
             u.Click(*d.btOk);
         },
         {"A x", "B x", "C -"},
         {"A:-1:1", "B:-1:2", "C:0:1"}},
        {"moved down past the end",
         {{"A", 1, -1, 1}, {"B", 2, -1, 2}, {"C", 3, -1, 3}},
         [](frmFieldChooser& d, ScriptedUser& u) {
             u.ClickItem(*d.lvColumns, 1);
             // Two clicks are enough to bring A to the bottom, and the other two must change
             // nothing. From top to bottom the rows are then B, C, A, which gives places 1, 2 and
             // 3.
             for (int i = 0; i < 4; ++i) {
                 u.Click(*d.btDown);
             }
             u.Focus(*d.lvColumns);
             u.Press(d, 13); // Enter on the list: the default button
         },
         {"A x", "B x", "C x"},
         {"A:-1:3", "B:-1:1", "C:-1:2"}},
        {"no selection, the buttons do nothing",
         {{"A", 1, -1, 1}, {"B", 2, -1, 2}},
         [](frmFieldChooser& d, ScriptedUser& u) {
             // Nothing has been clicked in the list, so no entry is selected and neither button
             // has anything to move.
             u.Click(*d.btDown);
             u.Click(*d.btUp);
             u.Click(*d.btOk);
         },
         {"A x", "B x"},
         {"A:-1:1", "B:-1:2"}},
    };
    for (const Case& c : cases) {
        auto model = ModelOf(c.aCols);
        Outcome out = ShowChooser(model, c.fnScript);
        EXPECT_EQ(out.aOpened, c.aOpened) << c.sWhat;
        EXPECT_EQ(StateOf(*model), c.aModel) << c.sWhat;
        EXPECT_EQ(out.bCancelled, kx::vbFalse) << c.sWhat;
    }
}

TEST(frmFieldChooser, AMoveCarriesTheTickAndTheSelectionFollows) {
    auto model = ModelOf({{"A", 1, -1, 1}, {"B", 2, 0, 1}});
    std::vector<std::string> moved;
    ShowChooser(model, [&](frmFieldChooser& d, ScriptedUser& u) {
        u.ClickItem(*d.lvColumns, 1);
        u.Click(*d.btDown);
        // Taken inside the script, before Cancel closes the dialog. The selection has moved along
        // with A, so a further click would go on moving the same entry.
        moved = Entries(*d.lvColumns);
        u.Click(*d.btCancel);
    });
    EXPECT_EQ(moved, (std::vector<std::string>{"B -", "A x*"}));
}

TEST(frmFieldChooser, CancelEscapeAndTheCloseBoxWriteNothing) {
    struct Case {
        const char* sWhat;
        Script fnScript;
        kx::VBool bCancelled;
    };
    // Each first unticks and moves, then leaves.
    auto leave = [](std::function<void(frmFieldChooser&, ScriptedUser&)> p_fnLeave) {
        // The leaving step is captured by value, because the returned script runs long after this
        // call has ended.
        return [p_fnLeave](frmFieldChooser& d, ScriptedUser& u) {
            // These edits make a stray write visible. On OK they would give A:0:1 and B:-1:1,
            // whereas the expected model still has A:-1:1 and B:-1:2.
            u.Tick(*d.lvColumns, 1, false);
            u.ClickItem(*d.lvColumns, 1);
            u.Click(*d.btDown);
            p_fnLeave(d, u);
        };
    };
    // Takes a function that picks the control, since the dialog does not exist until ShowChooser
    // creates it.
    auto escapeOn = [](auto p_fnControl) {
        return [p_fnControl](frmFieldChooser& d, ScriptedUser& u) {
            u.Focus(*p_fnControl(d));
            u.Press(d, 27);
        };
    };
    const std::vector<Case> cases = {
        {"Cancel", leave([](frmFieldChooser& d, ScriptedUser& u) { u.Click(*d.btCancel); }), kx::vbTrue},
        {"Escape on the list", leave(escapeOn([](frmFieldChooser& d) { return d.lvColumns; })), kx::vbTrue},
        {"Escape on up", leave(escapeOn([](frmFieldChooser& d) { return d.btUp; })), kx::vbTrue},
        {"Escape on down", leave(escapeOn([](frmFieldChooser& d) { return d.btDown; })), kx::vbTrue},
        {"Escape on Ok", leave(escapeOn([](frmFieldChooser& d) { return d.btOk; })), kx::vbTrue},
        {"Escape on Cancel", leave(escapeOn([](frmFieldChooser& d) { return d.btCancel; })), kx::vbTrue},
        {"close box", leave([](frmFieldChooser& d, ScriptedUser& u) { u.Close(d); }), kx::vbFalse},
    };
    for (const Case& c : cases) {
        auto model = ModelOf({{"A", 1, -1, 1}, {"B", 2, -1, 2}, {"C", 3, 0, 1}});
        Outcome out = ShowChooser(model, c.fnScript);
        EXPECT_EQ(StateOf(*model), (std::vector<std::string>{"A:-1:1", "B:-1:2", "C:0:1"})) << c.sWhat;
        // The flag is true for the Cancel button and for Escape but false for the close box,
        // although none of them writes. A false flag alone thus does not mean that the model was
        // updated.
        EXPECT_EQ(out.bCancelled, c.bCancelled) << c.sWhat;
    }
}

TEST(frmFieldChooser, EscapeOnTheFormWithNoFocusCancels) {
    auto model = ModelOf({{"A", 1, -1, 1}, {"B", 2, -1, 2}});
    Outcome out = ShowChooser(model, [](frmFieldChooser& d, ScriptedUser& u) {
        // An edit that has to be lost: had it been written, A would read 0 instead of -1.
        u.Tick(*d.lvColumns, 1, false);
        d.SetActiveControl(nullptr); // the key goes to the form's own KeyPress
        u.Press(d, 27);
    });
    EXPECT_EQ(out.bCancelled, kx::vbTrue);
    EXPECT_EQ(StateOf(*model), (std::vector<std::string>{"A:-1:1", "B:-1:2"}));
}

TEST(frmFieldChooser, WithoutAModelTheListIsEmptyAndOkWritesNothing) {
    // With a null model there is nothing to list or write, yet OK must still close the dialog
    // normally and not count as a cancel.
    Outcome out = ShowChooser(nullptr, [](frmFieldChooser& d, ScriptedUser& u) { u.Click(*d.btOk); });
    EXPECT_TRUE(out.aOpened.empty());
    EXPECT_EQ(out.bCancelled, kx::vbFalse);
}

// A model the dialog cannot rely on: made for a wider list, with a repeated Index. The
// dialog still opens, and each entry writes to its own column.
TEST(frmFieldChooser, AModelWithoutIndexAsMemberNumberStillOpensAndWritesToItsOwnColumns) {
    // B and C share Index 3, and A's 7 exceeds the three members, so Index can neither tell the
    // columns apart nor serve as a member number. The script ticks C and moves it from row 3 to
    // the top, giving C, B, A and the places 1, 2, 3.
    auto model = ModelOf({{"A", 7, -1, 2}, {"B", 3, -1, 1}, {"C", 3, 0, 1}});
    Outcome out = ShowChooser(model, [](frmFieldChooser& d, ScriptedUser& u) {
        u.Tick(*d.lvColumns, 3, true);
        u.ClickItem(*d.lvColumns, 3);
        u.Click(*d.btUp);
        u.Click(*d.btUp);
        u.Click(*d.btOk);
    });
    EXPECT_EQ(out.aOpened, (std::vector<std::string>{"B x", "A x", "C -"}));
    EXPECT_EQ(StateOf(*model), (std::vector<std::string>{"A:-1:3", "B:-1:2", "C:-1:1"}));
}

// Shown again after it unloaded, the dialog lists the model afresh, once.
TEST(frmFieldChooser, ShownAgainItListsTheModelAfresh) {
    HeadlessBackend ui;
    auto model = ModelOf({{"A", 1, -1, 1}, {"B", 2, -1, 2}});
    // One dialog object serves both rounds, which is why ShowChooser, with its fresh dialog for
    // each call, is not used here.
    auto dlg = std::make_shared<frmFieldChooser>();
    dlg->SetColumns(model);
    std::vector<std::vector<std::string>> seen;
    for (int round = 0; round < 2; ++round) {
        ui.ExpectModal("frmFieldChooser", [&](Form&, ScriptedUser& user) {
            seen.push_back(Entries(*dlg->lvColumns));
            // The same clicks meet different columns in each round. First A is unticked and drops
            // below B. In the second round row 1 is B and row 2 is A, so B is hidden and A is
            // shown again. Entries left over from the first round would make the second list
            // longer than two.
            user.Tick(*dlg->lvColumns, 1, false);
            user.Tick(*dlg->lvColumns, 2, true);
            user.Click(*dlg->btOk);
        });
        dlg->Show(kx::forms::vbModal);
    }
    ui.Verify();
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"A x", "B x"}, {"B x", "A -"}}));
    EXPECT_EQ(StateOf(*model), (std::vector<std::string>{"A:-1:1", "B:0:1"}));
}
