/*
 * Runs a script against the headless backend by nesting loops: while the main form, a modal form,
 * a popup menu or a file dialog is open, RunWhile takes the runner's next actions until it has
 * closed. Those actions come back into the methods below, which drive the scripted user or set the
 * state that the waiting loop tests. The call stack thus mirrors what is open, and m_aModals,
 * m_aMenus and m_pFileDialog lead to the innermost of each kind. A failure or an end signal stops
 * the loops from the inside out.
 */
#include "testhost/HeadlessHands.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include <kolvex/forms/FileDialog.h>

#include "testhost/EndSignals.h"
#include <kolvex/container/PropertyPages.h>
#include <kolvex/listview/ColumnHeader.h>
#include <kolvex/listview/ColumnHeaders.h>
#include <kolvex/loop/VirtualClock.h>

namespace kolvex {

using kx::forms::Form;

HeadlessHands::HeadlessHands(ScriptRunner& p_oRunner, kx::container::ClassLoader& p_oLoader)
    : m_oRunner(p_oRunner), m_oLoader(p_oLoader) {
    // The runner calls back through this pointer, so this object must outlive the script's run.
    m_oRunner.SetHands(this);
}

// p_fnOpen is asked again before each action, so once an action closes the thing, the actions
// after it fall to the loop further out. When the script runs out, an empty p_sWhat makes that a
// normal end and any other text a failure. With a menu open over a dialog only the menu is
// reported: the dialog's loop then finds Failed() set and stops.
void HeadlessHands::RunWhile(const std::function<bool()>& p_fnOpen, const std::string& p_sWhat) {
    // An end signal stops the script: what is open closes, the form last, as by its close box.
    while (!m_oRunner.Failed() && EndSignal() == 0 && p_fnOpen()) {
        if (!m_oRunner.HasNext()) {
            if (!p_sWhat.empty()) {
                m_oRunner.Fail("the script ended with " + p_sWhat + " open");
            }
            return;
        }
        m_oRunner.RunNext();
    }
}

void HeadlessHands::Run(Form& p_frmMain) {
    m_oRunner.SetMainForm(&p_frmMain);
    RunWhile([&] { return p_frmMain.IsLoaded(); }, "");
    // Still loaded without a failure means that the script ran out or an end signal came: both end
    // as the user's close box would.
    if (p_frmMain.IsLoaded() && !m_oRunner.Failed()) {
        User().Close(p_frmMain);
    }
    // An end signal leaves actions unrun as a matter of course, so they count as a failure only
    // without one.
    if (m_oRunner.HasNext() && EndSignal() == 0) {
        m_oRunner.Fail("the main form was closed: nothing is left for the next action");
    }
}

void HeadlessHands::ShowModal(Form& p_frm) {
    kx::loop::RunPending(); // a modal loop takes the timer messages queued meanwhile
    // A timer run just above may have unloaded the form; there is then nothing to wait for.
    if (!p_frm.IsLoaded()) {
        return;
    }
    m_aModals.push_back(&p_frm);
    RunWhile([&] { return p_frm.IsLoaded(); }, DialogText(p_frm));
    m_aModals.pop_back();
    if (p_frm.IsLoaded()) {
        p_frm.Unload(kx::forms::vbFormControlMenu); // the script failed: the dialog goes
    }
}

void HeadlessHands::PopupMenu(Form& p_frm, kx::forms::Menu& p_mn) {
    ExpectPopup([this](kx::forms::Menu& p_m, kx::headless::ScriptedUser& u) {
        m_aMenus.push_back(&p_m);
        m_bDismissed = false;
        m_sChosen.clear();
        // The menu stays open until an action dismisses it, chooses an item that closes it, or the
        // backend's open menu is no longer this one.
        RunWhile([&] { return OpenMenu() == &p_m && !m_bDismissed; }, "the popup menu");
        // Cleared again for a menu further out, whose own loop and MenuOpen() read the same flag.
        m_bDismissed = false;
        m_aMenus.pop_back();
        // The chosen item's Click runs once the menu has closed, outside the script's action,
        // as on a real backend: what it raises goes to whoever showed the menu.
        if (!m_sChosen.empty() && !m_oRunner.Failed()) {
            // The name is taken out of m_sChosen before the Click runs, as that Click may show
            // another menu that uses the same field.
            u.ChooseItem(p_m, std::exchange(m_sChosen, {}));
        }
    });
    HeadlessBackend::PopupMenu(p_frm, p_mn);
}

int32_t HeadlessHands::MsgBox(const kx::forms::MsgBoxRequest& p_oRequest) {
    int32_t answer = HeadlessBackend::MsgBox(p_oRequest);
    m_oRunner.PrintMsgBox(p_oRequest.sTitle.empty() ? "Harnix" : p_oRequest.sTitle, p_oRequest.sPrompt);
    return answer;
}

bool HeadlessHands::ShowOpen(kx::forms::FileDialog& p_dlg) {
    // Like a modal window: the next actions run while it is open, file or file-cancel ends it.
    FileDialogState state{true, std::nullopt};
    // The state lives on this stack frame; the outer pointer is put back below before the frame
    // goes, which also lets dialogs nest.
    FileDialogState* outer = std::exchange(m_pFileDialog, &state);
    RunWhile([&] { return state.bOpen; }, "the file dialog");
    m_pFileDialog = outer;
    // Cancelling, a failed script and an end signal all arrive here without a file and answer as a
    // cancelled dialog, with its file name untouched.
    if (!state.sPicked) {
        return false;
    }
    p_dlg.SetFileName(*state.sPicked);
    return true;
}

bool HeadlessHands::FileDialogOpen() const {
    return m_pFileDialog != nullptr && m_pFileDialog->bOpen;
}

// Call only while FileDialogOpen() is true: the pointer is used unchecked, here and in CancelFile.
void HeadlessHands::PickFile(const std::string& p_sPath) {
    m_pFileDialog->sPicked = p_sPath;
    m_pFileDialog->bOpen = false;
}

void HeadlessHands::CancelFile() {
    m_pFileDialog->bOpen = false;
}

bool HeadlessHands::MenuOpen() const {
    return !m_aMenus.empty() && OpenMenu() == m_aMenus.back() && !m_bDismissed;
}

Form* HeadlessHands::TopModal() const {
    return m_aModals.empty() ? nullptr : m_aModals.back();
}

void HeadlessHands::RightClickHeader(kx::listview::ListView& p_lv, int32_t p_nColumn) {
    User().RightClickHeader(p_lv, p_nColumn);
}

void HeadlessHands::LeftDownHeader(kx::listview::ListView& p_lv, int32_t p_nColumn) {
    User().ClickHeader(p_lv, p_nColumn);
}

void HeadlessHands::ResizeHeader(kx::listview::ListView& p_lv, int32_t p_nColumn, int32_t p_nPixels) {
    // A few steps of whole pixels, as a mouse moves; nothing when it does not move.
    const int32_t from =
        static_cast<int32_t>(std::lround(p_lv.ColumnHeaders()->Item(p_nColumn)->Width() / 15.0));
    std::vector<float> widths;
    for (int32_t step = 1; step <= 3; ++step) {
        // Widths count 15 to the pixel. From 100 to 110 pixels the steps are 103, 106 and 110,
        // passed on as 1545, 1590 and 1650; from 100 to 101 the first two round back to 100 and
        // are dropped. The third step always lands on the width asked for.
        int32_t px = from + (p_nPixels - from) * step / 3;
        if (px != from && (widths.empty() || widths.back() != static_cast<float>(px * 15))) {
            widths.push_back(static_cast<float>(px * 15));
        }
    }
    if (!widths.empty()) {
        User().DragDivider(p_lv, p_nColumn, widths);
    }
}

void HeadlessHands::DragHeader(kx::listview::ListView& p_lv, int32_t p_nColumn, int32_t,
                               int16_t p_nNewPosition) {
    if (p_nNewPosition == p_lv.ColumnHeaders()->Item(p_nColumn)->Position()) {
        User().ClickHeader(p_lv, p_nColumn); // let go where it was: only the press counts
    } else {
        User().DragHeader(p_lv, p_nColumn, p_nNewPosition);
    }
}

// Needs an open menu, as m_aMenus.back() is read unchecked. The first visible item with the
// caption decides: if it is disabled the action fails, even if a later item has the same caption.
void HeadlessHands::ChooseMenuItem(const std::string& p_sCaption) {
    kx::forms::Menu& mn = *m_aMenus.back();
    for (const auto& item : mn.Items()) {
        if (item->Caption() == p_sCaption && item->Visible() != 0 && !item->IsSeparator()) {
            if (item->Enabled() == 0) {
                throw std::runtime_error("the menu item \"" + p_sCaption + "\" is disabled");
            }
            if (item->KeepsMenuOpen()) {
                User().ChooseItem(mn, item->Name()); // chosen where it is; the menu stays
                return;
            }
            // Only noted here: setting m_bDismissed ends the loop in PopupMenu, which then clicks
            // the item by this name.
            m_sChosen = item->Name();
            m_bDismissed = true;
            return;
        }
    }
    std::vector<std::string> captions;
    for (const auto& item : mn.Items()) {
        if (item->Visible() != 0 && !item->IsSeparator()) {
            captions.push_back(item->Caption());
        }
    }
    throw std::runtime_error(NoMenuItemText(p_sCaption, captions));
}

void HeadlessHands::DismissMenu() {
    // m_sChosen stays empty, which is how PopupMenu tells Escape from a choice.
    m_bDismissed = true;
}

void HeadlessHands::Tick(kx::listview::ListView& p_lv, int32_t p_nItem, bool p_bChecked) {
    User().Tick(p_lv, p_nItem, p_bChecked);
}

void HeadlessHands::Select(kx::listview::ListView& p_lv, int32_t p_nItem) {
    User().ClickItem(p_lv, p_nItem);
}

void HeadlessHands::Click(kx::forms::CommandButton& p_bt) {
    User().Click(p_bt);
}

void HeadlessHands::Choose(kx::forms::OptionButton& p_opt) {
    User().Choose(p_opt);
}

void HeadlessHands::Type(kx::forms::TextBox& p_txt, const std::string& p_sText) {
    User().Type(p_txt, p_sText);
}

void HeadlessHands::Pick(kx::forms::ComboBox& p_cmb, int32_t p_nEntry) {
    // The scripted user picks by text, so the index is turned into the entry's text first.
    User().Pick(p_cmb, p_cmb.List(p_nEntry));
}

void HeadlessHands::PressKey(kx::forms::Control& p_ctl, int16_t p_nKeyCode, int16_t p_nShift) {
    User().PressKey(p_ctl, p_nKeyCode, p_nShift);
}

void HeadlessHands::Click(kx::forms::CheckBox& p_chk) {
    User().Click(p_chk);
}

void HeadlessHands::Key(kx::forms::Control& p_ctl, int16_t p_nKeyAscii) {
    User().Focus(p_ctl);
    // Enter and Escape go to the buttons of the window the control is in: for a page shown
    // inside a property sheet, the sheet's.
    Form* form = p_ctl.ParentForm();
    if (p_nKeyAscii == 13 || p_nKeyAscii == 27) {
        // Climbs from a page to the form that holds the sheet, and on through further nesting,
        // until a form is not shown inside a control that has a parent form. Other keys stay with
        // the control's own form.
        while (form->ShownInside() != nullptr && form->ShownInside()->ParentForm() != nullptr) {
            form = form->ShownInside()->ParentForm();
        }
    }
    User().Press(*form, p_nKeyAscii);
}

void HeadlessHands::SelectTab(kx::container::PropertySheet& p_sheet, int32_t p_nTab) {
    p_sheet.Tabs()->UserSelectTab(p_nTab);
}

void HeadlessHands::Close(Form& p_frm) {
    User().Close(p_frm);
}

void HeadlessHands::OpenProperties() {
    kx::container::ShowPropertyPages(m_oRunner.AddOn(), m_oLoader);
}

void HeadlessHands::Screenshot(const std::string&) {
    throw std::runtime_error("screenshot needs the Qt backend (harnix without --headless)");
}

std::string HeadlessHands::WindowPlace() {
    throw std::runtime_error("dump-window needs the Qt backend (harnix without --headless)");
}

} // namespace kolvex
