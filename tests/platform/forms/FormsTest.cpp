#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/automation/AutomationError.h"
#include "platform/forms/Backend.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/CommandButton.h"
#include "platform/forms/FileDialog.h"
#include "platform/forms/Form.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Label.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/OptionButton.h"
#include "platform/forms/TextBox.h"
#include "platform/listview/ListView.h"

#include "tests/support/ErrorOf.h"

using namespace kx::forms;
using kxtest::ErrorOf;

namespace {

// A user in a box: what it does to a modal form or a popup menu is a function of the test.
class ActingBackend : public Backend {
public:
    std::function<void(Form&)> fnModal;
    std::function<void(Menu&)> fnPopup;
    std::vector<std::string> aChanges;

    void FormLoaded(Form&) override {}
    void FormUnloaded(Form&) override {}
    void ShowForm(Form&) override {}
    void HideForm(Form&) override {}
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
    void ControlChanged(Control& p_ctl, std::string_view p_s) override {
        aChanges.push_back(p_ctl.Name() + "." + std::string(p_s));
    }
    void FormChanged(Form& p_frm, std::string_view p_s) override {}
    void MenuChanged(Menu&, std::string_view) override {}
};

// A dialog as the system writes one: OK and Cancel, a public member read after the show.
class Dialog : public Form {
public:
    Dialog() : Form("frmDialog") {
        txt = AddControl<TextBox>("txtName");
        ok = AddControl<CommandButton>("btOk");
        cancel = AddControl<CommandButton>("btCancel");
        ok->SetDefault(kx::vbTrue);
        ok->OnClick = [this] {
            bCancelled = false;
            Unload();
        };
        cancel->OnClick = [this] {
            bCancelled = true;
            Unload();
        };
        auto escape = [this](int16_t& k) {
            if (k == 27) {
                cancel->Click();
            }
        };
        txt->OnKeyPress = escape;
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
    ScopedBackend m_scope{m_backend};
};

} // namespace

TEST_F(FormsTest, ModalShowReturnsAfterTheFormHasUnloaded) {
    auto dlg = std::make_shared<Dialog>();
    bool loadedDuringShow = false;
    m_backend.fnModal = [&](Form& f) {
        loadedDuringShow = f.IsLoaded() && dlg->IsModal();
        dlg->txt->UserSetText("typed");
        dlg->cancel->Click();
    };
    dlg->Show(vbModal);
    EXPECT_TRUE(loadedDuringShow);
    EXPECT_FALSE(dlg->IsLoaded());
    EXPECT_EQ(dlg->nLoads, 1);
    EXPECT_EQ(dlg->nUnloads, 1);
    // Public members and controls keep their values after the unload.
    EXPECT_TRUE(dlg->bCancelled);
    EXPECT_EQ(dlg->txt->Text(), "typed");
}

TEST_F(FormsTest, TheCloseBoxUnloadsWithoutRunningTheButtonsHandlers) {
    auto dlg = std::make_shared<Dialog>();
    dlg->bCancelled = false;
    m_backend.fnModal = [](Form& f) { f.UserClose(); };
    dlg->Show(vbModal);
    EXPECT_FALSE(dlg->IsLoaded());
    EXPECT_FALSE(dlg->bCancelled);
    EXPECT_EQ(dlg->nUnloads, 1);
}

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
    m_backend.fnModal = [](Form&) {};
    EXPECT_NE(ErrorOf([&] { dlg->Show(vbModal); }), 0);
    EXPECT_FALSE(dlg->IsLoaded());
}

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
    dlg->OnQueryUnload = nullptr;
    EXPECT_TRUE(dlg->Unload());
}

TEST_F(FormsTest, KeyboardHasNoPreviewAndTheDefaultButtonTakesEnter) {
    auto dlg = std::make_shared<Dialog>();
    dlg->Show();
    EXPECT_EQ(dlg->ActiveControl(), dlg->txt.get()); // the first control that can take it
    dlg->UserKey(13);
    EXPECT_FALSE(dlg->IsLoaded());
    EXPECT_FALSE(dlg->bCancelled);

    // Escape without a Cancel button reaches the focused control as 27.
    dlg->Show();
    dlg->txt->SetFocus();
    dlg->UserKey(27);
    EXPECT_FALSE(dlg->IsLoaded());
    EXPECT_TRUE(dlg->bCancelled);
    EXPECT_TRUE(dlg->aFormKeys.empty()); // the form never saw it

    // Enter on a focused command button presses that button, not the default one.
    dlg->Show();
    dlg->cancel->SetFocus();
    dlg->bCancelled = false;
    dlg->UserKey(13);
    EXPECT_TRUE(dlg->bCancelled);
}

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
    dlg->ok->SetFocus();
    dlg->UserKey(27);
    EXPECT_TRUE(dlg->bCancelled);
}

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
    EXPECT_EQ(changes, 2);
    txt->SetLocked(kx::vbTrue);
    EXPECT_FALSE(txt->UserSetText("typed"));
    txt->SetText("program"); // a locked box is read-only for the user only
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(txt->Text(), "program");
}

TEST_F(FormsTest, OptionButtonsFormOneGroupPerContainer) {
    auto f = std::make_shared<Form>("frm");
    auto a = f->AddControl<OptionButton>("optA");
    auto b = f->AddControl<OptionButton>("optB");
    auto fr = f->AddControl<Frame>("frmGroup");
    auto c = fr->AddControl<OptionButton>("optC");
    auto d = fr->AddControl<OptionButton>("optD");
    std::vector<std::string> clicks;
    for (const auto& o : {a, b, c, d}) {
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
    EXPECT_EQ(clicks, (std::vector<std::string>{"optA", "optC", "optB", "optD"}));
    b->SetValue(kx::vbTrue); // already selected: no second Click
    EXPECT_EQ(clicks.size(), 4u);
}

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
    m_backend.fnPopup = [&](Menu& m) { m.FindItem("miFieldChooser")->Choose(); };
    f->PopupMenu(*mn);
    trace.push_back("returned");
    EXPECT_EQ(trace, (std::vector<std::string>{"click", "returned"}));
    auto other = std::make_shared<Form>("frmOther");
    EXPECT_EQ(ErrorOf([&] { other->PopupMenu(*mn); }), kx::rteInvalidCall);
}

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
    EXPECT_EQ(ErrorOf([&] { kx::CallMethod(controls, "Item", {int32_t{4}}); }), kx::rteSubscript);
    EXPECT_EQ(kx::GetProperty(last, "Parent").ToObject(), f);
    EXPECT_EQ(ErrorOf([&] { f->AddControl<Label>("lbl"); }), kx::rteInvalidPropertyValue);
    EXPECT_EQ(ErrorOf([&] { fr->AddControl<Label>("ListView1"); }), kx::rteInvalidPropertyValue);
}

TEST_F(FormsTest, ProgramChangesReachTheBackend) {
    auto f = std::make_shared<Form>("frm");
    auto bt = f->AddControl<CommandButton>("btUp");
    bt->SetStyle(vbButtonGraphical);
    bt->SetPicture(Picture::FromRows({"  x  ", " xxx ", "xxxxx"}));
    EXPECT_EQ(bt->GetPicture()->Width(), 5);
    EXPECT_EQ(bt->GetPicture()->Pixel(2, 0), 0xFF000000u);
    EXPECT_EQ(m_backend.aChanges, (std::vector<std::string>{"btUp.Style", "btUp.Picture"}));
}

TEST(FormsWithoutBackend, NeedingAUserWithoutOneIsAClearError) {
    auto f = std::make_shared<Form>("frmLonely");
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
    struct Watcher : Label {
        int nShown = 0;
        void FormShown() override { ++nShown; }
    };
    auto w = std::make_shared<Watcher>();
    f->Place(w, "lblWatch");
    f->Show();
    f->Show();
    EXPECT_EQ(w->nShown, 1);
    f->Hide();
    f->Show();
    EXPECT_EQ(w->nShown, 2);
    f->Unload();
}
