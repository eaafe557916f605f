#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/Enumerator.h>
#include <kolvex/forms/Backend.h>
#include <kolvex/forms/ComboBox.h>
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/FileDialog.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/Frame.h>
#include <kolvex/forms/Label.h>
#include <kolvex/forms/MsgBox.h>
#include <kolvex/forms/OptionButton.h>
#include <kolvex/forms/TextBox.h>
#include <kolvex/listview/ListView.h>

#include "tests/support/ErrorOf.h"

using namespace kx::forms;
using kxtest::ErrorOf;

namespace {

// A user in a box: what it does to a modal form or a popup menu is a function of the test.
class ActingBackend : public Backend {
public:
    // Set this before Show(vbModal). The function has to get the form unloaded before it returns,
    // because a modal show that comes back with the form still open is an error.
    std::function<void(Form&)> fnModal;
    std::function<void(Menu&)> fnPopup;
    std::vector<std::string> aChanges;

    void FormLoaded(Form&) override {}
    void FormUnloaded(Form&) override {}
    void ShowForm(Form&) override {}
    void HideForm(Form&) override {}
    // With fnModal empty this returns at once and leaves the form open, which Show then reports as
    // an error.
    void ShowModal(Form& p_frm) override {
        if (fnModal) {
            fnModal(p_frm);
        }
    }
    void PopupMenu(Form&, Menu& p_mn) override {
        if (fnPopup) {
            fnPopup(p_mn);
        }
    }
    int32_t MsgBox(const MsgBoxRequest&) override { return vbOK; }
    bool ShowOpen(FileDialog&) override { return false; }
    // Keeps the reports in order of arrival as "control.property", for example "btUp.Style", so a
    // test can compare the whole list.
    void ControlChanged(Control& p_ctl, std::string_view p_s) override {
        aChanges.push_back(p_ctl.Name() + "." + std::string(p_s));
    }
    void FormChanged(Form& p_frm, std::string_view p_s) override {}
    void MenuChanged(Menu&, std::string_view) override {}
};

// A dialog as the system writes one: OK and Cancel, a public member read after the show.
class Dialog : public Form {
public:
    // What is set here is the designed state that an unload goes back to. The handlers capture the
    // raw this, since a shared pointer would make a cycle: the dialog holds the button, the button
    // its handler, and the handler the dialog.
    Dialog() : Form("frmDialog") {
        txt = AddControl<TextBox>("txtName");
        ok = AddControl<CommandButton>("btOk");
        cancel = AddControl<CommandButton>("btCancel");
        ok->SetDefault(kx::vbTrue);
        ok->OnClick = [this] {
            // The flag is a plain member of the dialog and not control state, so it outlives the
            // Unload on the next line and the caller can read it after Show returns.
            bCancelled = false;
            Unload();
        };
        cancel->OnClick = [this] {
            bCancelled = true;
            Unload();
        };
        // Reacts to key 27 and leaves other keys as they are. It is attached to the text box
        // alone, so it closes the dialog only while that box has the focus.
        auto escape = [this](int16_t& k) {
            if (k == 27) {
                cancel->Click();
            }
        };
        txt->OnKeyPress = escape;
        // Collects what reaches the form itself, so a test can show that a key handled by a
        // focused control never got here.
        OnKeyPress = [this](int16_t& k) { aFormKeys.push_back(k); };
        OnLoad = [this] { ++nLoads; };
        OnUnload = [this](int16_t&) { ++nUnloads; };
    }
    std::shared_ptr<TextBox> txt;
    std::shared_ptr<CommandButton> ok, cancel;
    bool bCancelled = false;
    int nLoads = 0, nUnloads = 0;
    std::vector<int16_t> aFormKeys;
};

class FormsTest : public ::testing::Test {
protected:
    ActingBackend m_backend;
    // Declared after m_backend on purpose: members are built in order and destroyed in reverse, so
    // the backend exists before the scope takes it and is still there when the scope ends.
    ScopedBackend m_scope{m_backend};
};

} // namespace

// The whole life of the form happens inside one Show call: load, the fnModal function, the Cancel
// click and the unload its handler asks for. One load and one unload are therefore already counted
// when Show returns.
TEST_F(FormsTest, ModalShowReturnsAfterTheFormHasUnloaded) {
    auto dlg = std::make_shared<Dialog>();
    bool loadedDuringShow = false;
    m_backend.fnModal = [&](Form& f) {
        // The result goes into a flag that starts as false, so the test also fails if the modal
        // function never runs.
        loadedDuringShow = f.IsLoaded() && dlg->IsModal();
        dlg->txt->UserSetText("typed");
        dlg->cancel->Click();
    };
    dlg->Show(vbModal);
    EXPECT_TRUE(loadedDuringShow);
    EXPECT_FALSE(dlg->IsLoaded());
    EXPECT_EQ(dlg->nLoads, 1);
    EXPECT_EQ(dlg->nUnloads, 1);
    // Public members keep their values after the unload; controls are as designed again.
    EXPECT_TRUE(dlg->bCancelled);
    EXPECT_EQ(dlg->txt->Text(), "");
}

namespace {
// A form built in code whose Load fills and changes a control of every kind.
class Busy : public Form {
public:
    // Everything up to OnLoad is the design. The load handler then moves away from those values,
    // for instance by unchecking the row that was designed as checked, so a property that the
    // unload forgets shows up as a difference.
    Busy() : Form("frmBusy") {
        lv = AddControl<kx::listview::ListView>("lvColumns");
        lv->SetCheckboxes(kx::vbTrue);
        lv->ColumnHeaders()->Add(0, "a", "A", 1000.0f);
        lv->ColumnHeaders()->Add(0, "b", "B", 2000.0f);
        lv->ListItems()->Add("~0", "designed row")->SetChecked(kx::vbTrue);
        txt = AddControl<TextBox>("txtWidth");
        txt->SetText("design");
        cmb = AddControl<ComboBox>("cmbFile");
        cmb->AddItem("one");
        opt = AddControl<OptionButton>("optFile");
        lbl = AddControl<Label>("lblIndex");
        lbl->SetCaption("Index:");
        bt = AddControl<CommandButton>("btUp");
        bt->SetEnabled(kx::vbFalse);
        fra = AddControl<Frame>("frmVisible");
        inner = fra->AddControl<TextBox>("txtInner");
        OnLoad = [this] {
            ++nLoads;
            lv->ListItems()->Add("~1", "added on load"); // a second load must not find it
            // Rows count from 1: row 1 is the designed one and row 2 the one added just above.
            lv->ListItems()->Item(1)->SetChecked(kx::vbFalse);
            lv->ListItems()->Item(2)->SetSelected(kx::vbTrue);
            lv->ColumnHeaders()->Add(0, "c", "C");
            // Column c goes to the front of the display but keeps index 3, so Item(1) on the next
            // line is still column a.
            lv->ColumnHeaders()->Item(3)->SetPosition(1);
            lv->ColumnHeaders()->Item(1)->SetWidth(0.0f);
            lv->SetLeft(120);
            // Appends to the present text instead of replacing it. The first load turns "design"
            // into "design loaded"; without a reset the second would give "design loaded loaded".
            txt->SetText(txt->Text() + " loaded");
            txt->SetLocked(kx::vbTrue);
            cmb->AddItem("two");
            cmb->SetListIndex(1);
            opt->SetValue(kx::vbTrue);
            lbl->SetCaption("Index: 3");
            bt->SetEnabled(kx::vbTrue);
            fra->SetCaption("moved");
            inner->SetText("inner");
            // A control born during the load has to vanish with the unload. Its name would
            // otherwise still be taken at the next load, and a duplicate name is an error.
            fra->AddControl<Label>("lblAddedOnLoad");
        };
    }
    // Every control's state, one line each.
    std::string State() const {
        std::string out;
        // Display order, not index order, makes a moved column change the text. Widths are cut to
        // whole numbers.
        for (const auto& h : lv->ColumnHeaders()->InDisplayOrder()) {
            out += h->Key() + ":" + h->Text() + ":" + std::to_string(static_cast<int>(h->Width())) + " ";
        }
        for (const auto& i : *lv->ListItems()) {
            out += i->Key() + ":" + i->Text() + ":" + std::to_string(i->Checked()) + std::to_string(i->Selected()) +
                   " ";
        }
        out += "left " + std::to_string(lv->Left()) + "\n";
        out += txt->Text() + " locked " + std::to_string(txt->Locked()) + "\n";
        out += std::to_string(cmb->ListCount()) + " entries, index " + std::to_string(cmb->ListIndex()) + "\n";
        out += "option " + std::to_string(opt->Value()) + ", " + lbl->Caption() + ", button " +
               std::to_string(bt->Enabled()) + "\n";
        out += fra->Caption() + " holds " + std::to_string(fra->OwnControls().size()) + ": " + inner->Text() + "\n";
        // Controls() also counts what sits inside the frame: 8 as designed, 9 once the load has
        // added its label. The frame's own count goes from 1 to 2.
        out += std::to_string(Controls().size()) + " controls\n";
        return out;
    }
    std::shared_ptr<kx::listview::ListView> lv;
    std::shared_ptr<TextBox> txt, inner;
    std::shared_ptr<ComboBox> cmb;
    std::shared_ptr<OptionButton> opt;
    std::shared_ptr<Label> lbl;
    std::shared_ptr<CommandButton> bt;
    std::shared_ptr<Frame> fra;
    int nLoads = 0;
};
} // namespace

TEST_F(FormsTest, UnloadPutsEveryControlBackAsDesigned) {
    auto frm = std::make_shared<Busy>();
    // Has to be taken before the first Show, as that runs the load handler and changes the
    // controls.
    const std::string designed = frm->State();
    frm->Show();
    const std::string loaded = frm->State();
    EXPECT_NE(loaded, designed);
    EXPECT_NE(frm->FindControl("lblAddedOnLoad"), nullptr);
    // The load before the loop was number 1, so round is both the number of the load made in this
    // pass and the expected nLoads.
    for (int round = 2; round <= 3; ++round) {
        ASSERT_TRUE(frm->Unload());
        EXPECT_EQ(frm->State(), designed) << "after unload " << round - 1;
        EXPECT_EQ(frm->FindControl("lblAddedOnLoad"), nullptr);
        frm->Show(); // no 35602: the row added by the last load is gone
        EXPECT_EQ(frm->State(), loaded) << "load " << round;
        EXPECT_EQ(frm->nLoads, round);
    }

    // What a caller sets between an unload and the next show is what that show starts from.
    frm->Unload();
    frm->txt->SetText("preset");
    frm->Show();
    EXPECT_EQ(frm->txt->Text(), "preset loaded");
    frm->Unload();
    // The preset text was not taken over as the design: the next unload goes back to what the
    // constructor set.
    EXPECT_EQ(frm->txt->Text(), "design");
}

// The close box goes through UserClose and so clicks neither button, yet OnUnload still runs,
// once.
TEST_F(FormsTest, TheCloseBoxUnloadsWithoutRunningTheButtonsHandlers) {
    auto dlg = std::make_shared<Dialog>();
    dlg->bCancelled = false;
    m_backend.fnModal = [](Form& f) { f.UserClose(); };
    dlg->Show(vbModal);
    EXPECT_FALSE(dlg->IsLoaded());
    EXPECT_FALSE(dlg->bCancelled);
    EXPECT_EQ(dlg->nUnloads, 1);
}

// The form is shown modeless, so Show returns at once and the test can call UserClose itself. With
// the control box off that call leaves the form loaded.
TEST_F(FormsTest, AFormWithoutCloseBoxCannotBeClosedByTheUser) {
    auto dlg = std::make_shared<Dialog>();
    dlg->SetControlBox(kx::vbFalse);
    dlg->Show();
    dlg->UserClose();
    EXPECT_TRUE(dlg->IsLoaded());
    dlg->Unload();
}

TEST_F(FormsTest, AModalDisplayThatReturnsWithTheFormOpenIsAnError) {
    auto dlg = std::make_shared<Dialog>();
    // A display that does nothing and returns: nobody has closed the form.
    m_backend.fnModal = [](Form&) {};
    EXPECT_NE(ErrorOf([&] { dlg->Show(vbModal); }), 0);
    // Besides raising the error, Show unloads the form, so a failed modal show does not leave it
    // loaded.
    EXPECT_FALSE(dlg->IsLoaded());
}

// A nonzero cancel argument vetoes the unload: Unload returns false and the form stays loaded. The
// mode tells the handler who asked, vbFormCode for a call to Unload and vbFormControlMenu for the
// user's close box.
TEST_F(FormsTest, QueryUnloadCanCancel) {
    auto dlg = std::make_shared<Dialog>();
    int16_t seenMode = -1;
    dlg->OnQueryUnload = [&](int16_t& cancel, int16_t mode) {
        seenMode = mode;
        cancel = 1;
    };
    dlg->Show();
    EXPECT_FALSE(dlg->Unload());
    EXPECT_EQ(seenMode, vbFormCode);
    dlg->UserClose();
    EXPECT_EQ(seenMode, vbFormControlMenu);
    EXPECT_TRUE(dlg->IsLoaded());
    // The veto would hold for every further attempt, so the handler is removed before the final
    // Unload.
    dlg->OnQueryUnload = nullptr;
    EXPECT_TRUE(dlg->Unload());
}

// Follows three keys through the dialog, which is shown again after each unload. Enter in the text
// box clicks btOk, Escape in the text box runs that box's own key handler, and Enter on the
// focused btCancel clicks btCancel.
TEST_F(FormsTest, KeyboardHasNoPreviewAndTheDefaultButtonTakesEnter) {
    auto dlg = std::make_shared<Dialog>();
    dlg->Show();
    EXPECT_EQ(dlg->ActiveControl(), dlg->txt.get()); // the first control that can take it
    dlg->UserKey(13);
    EXPECT_FALSE(dlg->IsLoaded());
    EXPECT_FALSE(dlg->bCancelled);

    // Escape without a Cancel button reaches the focused control as 27.
    dlg->Show();
    // Escape works here only through the text box's handler, because no button has its Cancel
    // property set.
    dlg->txt->SetFocus();
    dlg->UserKey(27);
    EXPECT_FALSE(dlg->IsLoaded());
    EXPECT_TRUE(dlg->bCancelled);
    EXPECT_TRUE(dlg->aFormKeys.empty()); // the form never saw it

    // Enter on a focused command button presses that button, not the default one.
    dlg->Show();
    dlg->cancel->SetFocus();
    // The Escape step left the flag true, so it is cleared to let the last check prove that this
    // Enter pressed btCancel.
    dlg->bCancelled = false;
    dlg->UserKey(13);
    EXPECT_TRUE(dlg->bCancelled);
}

// A label cannot take the focus, so a form holding nothing else has no active control and both
// keys go to its own OnKeyPress.
TEST_F(FormsTest, TheFormGetsKeysOnlyWhenNoControlHasTheFocus) {
    auto f = std::make_shared<Form>("frmEmpty");
    auto lbl = f->AddControl<Label>("lblOnly");
    std::vector<int16_t> keys;
    f->OnKeyPress = [&](int16_t& k) { keys.push_back(k); };
    f->Show();
    EXPECT_EQ(f->ActiveControl(), nullptr);
    f->UserKey(27);
    f->UserKey('a');
    EXPECT_EQ(keys, (std::vector<int16_t>{27, 'a'}));
    f->Unload();
}

TEST_F(FormsTest, EscapeClicksTheCancelButtonWhenThereIsOne) {
    auto dlg = std::make_shared<Dialog>();
    dlg->cancel->SetCancel(kx::vbTrue);
    dlg->Show();
    // Moves the focus off the text box, whose handler would also answer Escape. The button has no
    // key handler, so the click can come only from the Cancel property.
    dlg->ok->SetFocus();
    dlg->UserKey(27);
    EXPECT_TRUE(dlg->bCancelled);
}

// The constructor already made btOk the default; giving the property to btCancel takes it away
// from btOk.
TEST_F(FormsTest, OnlyOneDefaultButtonPerForm) {
    auto dlg = std::make_shared<Dialog>();
    dlg->cancel->SetDefault(kx::vbTrue);
    EXPECT_EQ(dlg->ok->Default(), kx::vbFalse);
    EXPECT_EQ(dlg->cancel->Default(), kx::vbTrue);
}

TEST_F(FormsTest, TextBoxRaisesChangeWhenTheProgramSetsADifferentText) {
    auto f = std::make_shared<Form>("frm");
    auto txt = f->AddControl<TextBox>("txt");
    int changes = 0;
    txt->OnChange = [&] { ++changes; };
    txt->SetText("a");
    txt->SetText("a");
    txt->SetText("b");
    // Three assignments but two changes: the second "a" equals the text already there and raises
    // nothing.
    EXPECT_EQ(changes, 2);
    txt->SetLocked(kx::vbTrue);
    // Typing into a locked box is refused with false and raises no Change, so the count stays at 2
    // until the program sets the text itself.
    EXPECT_FALSE(txt->UserSetText("typed"));
    txt->SetText("program"); // a locked box is read-only for the user only
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(txt->Text(), "program");
}

// Sends keys as 16-bit codes and compares the text after each. The steps work on one box and build
// on each other, so their order matters.
TEST_F(FormsTest, ATextBoxTakesTypedCharactersWholeAndBackspaceTakesOneOff) {
    auto f = std::make_shared<Form>("frm");
    auto txt = f->AddControl<TextBox>("txtName");
    f->Show();
    ASSERT_TRUE(txt->HasFocus());
    int changes = 0;
    txt->OnChange = [&] { ++changes; };
    struct Step {
        int16_t nKey;
        const char* sText;
    };
    // Backspace removes a whole character, not a byte: in UTF-8 the euro sign takes three bytes
    // and the accented e two. Key 127 types nothing, and a backspace in an empty box does nothing.
    const Step steps[] = {
        {'a', "a"},
        {static_cast<int16_t>(0xE9), "a\u00E9"},
        {static_cast<int16_t>(0x20AC), "a\u00E9\u20AC"},
        {static_cast<int16_t>(0xD800), "a\u00E9\u20AC"}, // half a pair types nothing
        {127, "a\u00E9\u20AC"},
        {8, "a\u00E9"},
        {8, "a"},
        {8, ""},
        {8, ""},
    };
    for (const Step& s : steps) {
        f->UserKey(s.nKey);
        EXPECT_EQ(txt->Text(), s.sText) << "after key " << s.nKey;
    }
    // Three typed characters and three backspaces that found something to remove make 6; the half
    // pair, key 127 and the last backspace raise no Change.
    EXPECT_EQ(changes, 6);
}

// a and b sit on the form, c and d in the frame. Selecting one clears the other in the same
// container only, whether the program or the user selects it.
TEST_F(FormsTest, OptionButtonsFormOneGroupPerContainer) {
    auto f = std::make_shared<Form>("frm");
    auto a = f->AddControl<OptionButton>("optA");
    auto b = f->AddControl<OptionButton>("optB");
    auto fr = f->AddControl<Frame>("frmGroup");
    auto c = fr->AddControl<OptionButton>("optC");
    auto d = fr->AddControl<OptionButton>("optD");
    std::vector<std::string> clicks;
    for (const auto& o : {a, b, c, d}) {
        // Captures a raw pointer, as a shared one would make the button own itself through its
        // handler. Capturing o by reference would dangle, because the list it walks is a
        // temporary.
        o->OnClick = [&clicks, p = o.get()] { clicks.push_back(p->Name()); };
    }
    a->SetValue(kx::vbTrue);
    c->UserClick();
    b->UserClick();
    EXPECT_EQ(a->Value(), kx::vbFalse);
    EXPECT_EQ(b->Value(), kx::vbTrue);
    EXPECT_EQ(c->Value(), kx::vbTrue); // the frame's group is apart
    EXPECT_EQ(d->Value(), kx::vbFalse);
    d->SetValue(kx::vbTrue);
    EXPECT_EQ(c->Value(), kx::vbFalse);
    // Selecting raises Click even when the program does it through SetValue, while the button that
    // loses its selection raises none: four selections, four clicks.
    EXPECT_EQ(clicks, (std::vector<std::string>{"optA", "optC", "optB", "optD"}));
    b->SetValue(kx::vbTrue); // already selected: no second Click
    EXPECT_EQ(clicks.size(), 4u);
}

// In this style SetText selects the entry with that text instead of writing free text. It raises
// Click like a pick by the user, and Change stays silent throughout.
TEST_F(FormsTest, ComboDropDownListTakesOnlyItsEntries) {
    auto f = std::make_shared<Form>("frm");
    auto cmb = f->AddControl<ComboBox>("cmbLists");
    cmb->SetStyle(vbComboDropdownList);
    cmb->AddItem("<None>");
    cmb->AddItem("ListView1");
    int clicks = 0;
    int changes = 0;
    cmb->OnClick = [&] { ++clicks; };
    cmb->OnChange = [&] { ++changes; };
    EXPECT_EQ(cmb->Text(), "");
    cmb->SetText("ListView1");
    EXPECT_EQ(cmb->ListIndex(), 1);
    // A text that matches no entry raises error 383 and leaves the earlier selection in place.
    EXPECT_EQ(ErrorOf([&] { cmb->SetText("Missing"); }), 383);
    EXPECT_EQ(cmb->Text(), "ListView1");
    cmb->UserPick(0);
    EXPECT_EQ(cmb->Text(), "<None>");
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(cmb->UserSetText("typed"));
}

TEST_F(FormsTest, PopupMenuRunsTheChosenItemsClickBeforeItReturns) {
    auto f = std::make_shared<Form>("frmPopup");
    auto mn = f->AddMenu("mnListPopUp", "mnListPopUp");
    auto item = mn->AddItem("miFieldChooser", "Field Chooser...");
    std::vector<std::string> trace;
    item->OnClick = [&] { trace.push_back("click"); };
    // Plays the user inside PopupMenu: finds the item by name and chooses it, which runs its
    // OnClick at once.
    m_backend.fnPopup = [&](Menu& m) { m.FindItem("miFieldChooser")->Choose(); };
    f->PopupMenu(*mn);
    trace.push_back("returned");
    EXPECT_EQ(trace, (std::vector<std::string>{"click", "returned"}));
    auto other = std::make_shared<Form>("frmOther");
    // A form pops up its own menus only; mn belongs to f, so the other form refuses it.
    EXPECT_EQ(ErrorOf([&] { other->PopupMenu(*mn); }), kx::rteInvalidCall);
}

// Controls() is one flat list in which a frame is followed by its contents, here lbl, frm1,
// txtInside, ListView1. The late-bound part reads the same list by member name.
TEST_F(FormsTest, ControlsInTheFormsOrderAndLateBoundZeroBased) {
    auto f = std::make_shared<Form>("frmHost");
    f->AddControl<Label>("lbl");
    auto fr = f->AddControl<Frame>("frm1");
    fr->AddControl<TextBox>("txtInside");
    f->AddControl<kx::listview::ListView>("ListView1");
    std::vector<std::string> names;
    for (const auto& c : f->Controls()) {
        names.push_back(c->Name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"lbl", "frm1", "txtInside", "ListView1"}));
    kx::ObjectRef controls = kx::GetProperty(f, "Controls").ToObject();
    EXPECT_EQ(kx::GetProperty(controls, "Count").ToLong(), 4);
    kx::ObjectRef last = kx::CallMethod(controls, "Item", {int32_t{3}}).ToObject();
    EXPECT_EQ(last->TypeName(), "ListView");
    // With four controls the valid indexes are 0 to 3, so 3 is the list view and 4 is out of
    // range.
    EXPECT_EQ(ErrorOf([&] { kx::CallMethod(controls, "Item", {int32_t{4}}); }), kx::rteSubscript);
    EXPECT_EQ(kx::GetProperty(last, "Parent").ToObject(), f);
    // Walking the form itself, as For Each does, yields the same controls in the same order.
    for (const kx::ObjectRef& walked : {kx::ObjectRef(f), controls}) {
        auto en = kx::CallMethod(walked, "NewEnum").ToObjectOf<kx::Enumerator>();
        ASSERT_NE(en, nullptr);
        std::vector<std::string> seen;
        // Next gives a value that tests false after the last control, which ends the walk.
        while (auto v = en->Next()) {
            seen.push_back(kx::GetProperty(v->ToObject(), "Name").ToString());
        }
        EXPECT_EQ(seen, names);
    }
    EXPECT_EQ(ErrorOf([&] { f->AddControl<Label>("lbl"); }), kx::rteInvalidPropertyValue);
    // Names are unique across the whole form, not per container: the frame refuses a name that is
    // used directly on the form.
    EXPECT_EQ(ErrorOf([&] { fr->AddControl<Label>("ListView1"); }), kx::rteInvalidPropertyValue);
}

TEST_F(FormsTest, ProgramChangesReachTheBackend) {
    auto f = std::make_shared<Form>("frm");
    auto bt = f->AddControl<CommandButton>("btUp");
    bt->SetStyle(vbButtonGraphical);
    // Rows of five characters give a picture 5 wide, and an x becomes the pixel value 0xFF000000.
    bt->SetPicture(Picture::FromRows({"  x  ", " xxx ", "xxxxx"}));
    EXPECT_EQ(bt->GetPicture()->Width(), 5);
    EXPECT_EQ(bt->GetPicture()->Pixel(2, 0), 0xFF000000u);
    // Adding the button is not reported as a change; the two property assignments are, in the
    // order made, though the form is never shown.
    EXPECT_EQ(m_backend.aChanges, (std::vector<std::string>{"btUp.Style", "btUp.Picture"}));
}

// A plain TEST without the fixture, so no ActingBackend is installed. Both the modal show and the
// message box must then raise an error, and the form must not stay loaded.
TEST(FormsWithoutBackend, NeedingAUserWithoutOneIsAClearError) {
    auto f = std::make_shared<Form>("frmLonely");
    // Caught by hand because the wording is checked here. FAIL() leaves the test at once if Show
    // returns normally.
    try {
        f->Show(vbModal);
        FAIL() << "no error";
    } catch (const kx::AutomationError& e) {
        EXPECT_NE(e.Description().find("no user-interface backend"), std::string::npos);
    }
    EXPECT_FALSE(f->IsLoaded());
    EXPECT_NE(ErrorOf([] { MsgBox("hello"); }), 0);
}

TEST_F(FormsTest, ControlsHearTheFormBecomeVisibleOnce) {
    auto f = std::make_shared<Form>("frm");
    // Counts the calls the form makes to a control when it comes into view. A second Show on a
    // visible form makes none, while a Show after Hide does.
    struct Watcher : Label {
        int nShown = 0;
        void FormShown() override { ++nShown; }
    };
    auto w = std::make_shared<Watcher>();
    // Place takes a control that already exists, so the test keeps its own typed pointer to read
    // the counter.
    f->Place(w, "lblWatch");
    f->Show();
    f->Show();
    EXPECT_EQ(w->nShown, 1);
    f->Hide();
    f->Show();
    EXPECT_EQ(w->nShown, 2);
    f->Unload();
}
