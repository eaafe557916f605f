/*
 * Plays a user's clicks, typing, drags and waits against forms that have no windows. An action
 * first checks that a person could do it at this moment, then makes the calls on the control,
 * form, menu or list that a real peer would make. A failed check ends in the backend's Fail, which
 * records the reason and raises it, so nothing after the check runs. Header gestures are broken up
 * into the header actions a mouse would produce, and Wait moves virtual time instead of sleeping.
 */
#include <kolvex/headless/ScriptedUser.h>

#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/loop/VirtualClock.h>

namespace kx::headless {

using listview::EHeaderAction;

void ScriptedUser::Fail(const std::string& p_sWhy) const {
    m_oBackend.Fail(p_sWhy);
}

// The form is tested before the control, so the message gives the outer cause when both are
// unusable. The null test comes first because the other two read through the pointer.
void ScriptedUser::NeedUsable(const forms::Control& p_ctl, std::string_view p_sAction) const {
    forms::Form* f = p_ctl.ParentForm();
    std::string what = std::string(p_sAction) + " " + p_ctl.Name();
    if (f == nullptr || !f->IsLoaded() || f->Visible() == 0) {
        Fail("cannot " + what + ": its form is not shown");
    }
    if (p_ctl.Enabled() == 0 || p_ctl.Visible() == 0) {
        Fail("cannot " + what + ": it is disabled or hidden");
    }
}

void ScriptedUser::Click(forms::CommandButton& p_bt) {
    NeedUsable(p_bt, "click");
    p_bt.SetFocus();
    p_bt.Click();
}

void ScriptedUser::Type(forms::TextBox& p_txt, std::string p_sText) {
    NeedUsable(p_txt, "type into");
    p_txt.SetFocus();
    if (!p_txt.UserSetText(std::move(p_sText))) {
        Fail("cannot type into " + p_txt.Name() + ": it is locked");
    }
}

// Entries count from 0 and the first equal one is picked. Focus moves only once a match is found,
// so a failed pick leaves it where it was.
void ScriptedUser::Pick(forms::ComboBox& p_cmb, std::string_view p_sEntry) {
    NeedUsable(p_cmb, "pick in");
    for (int32_t i = 0; i < p_cmb.ListCount(); ++i) {
        if (p_cmb.List(i) == p_sEntry) {
            p_cmb.SetFocus();
            p_cmb.UserPick(i);
            return;
        }
    }
    Fail("cannot pick \"" + std::string(p_sEntry) + "\" in " + p_cmb.Name() + ": no such entry");
}

void ScriptedUser::Choose(forms::OptionButton& p_opt) {
    NeedUsable(p_opt, "choose");
    p_opt.UserClick();
}

void ScriptedUser::Click(forms::CheckBox& p_chk) {
    NeedUsable(p_chk, "click");
    p_chk.UserClick();
}

void ScriptedUser::Focus(forms::Control& p_ctl) {
    NeedUsable(p_ctl, "focus");
    // A refused focus is a failure here, while Click, Type and Pick go on without looking at the
    // result.
    if (!p_ctl.SetFocus()) {
        Fail("cannot focus " + p_ctl.Name());
    }
}

void ScriptedUser::NeedHeader(const listview::ListView& p_lv, std::string_view p_sAction) const {
    NeedUsable(p_lv, p_sAction);
    // Outside report view the list shows no header, so there is nothing to press or drag.
    if (p_lv.View() != listview::lvwReport) {
        Fail("cannot " + std::string(p_sAction) + " " + p_lv.Name() + ": it shows no column headers");
    }
}

void ScriptedUser::ClickItem(listview::ListView& p_lv, int32_t p_nIndex) {
    NeedUsable(p_lv, "click an item of");
    if (p_nIndex < 1 || p_nIndex > p_lv.ListItems()->Count()) {
        Fail("cannot click item " + std::to_string(p_nIndex) + " of " + p_lv.Name() + ": no such item");
    }
    p_lv.UserClickItem(p_nIndex);
}

void ScriptedUser::Tick(listview::ListView& p_lv, int32_t p_nIndex, bool p_bChecked) {
    NeedUsable(p_lv, "tick an item of");
    // Items count from 1. A list without checkboxes has nothing to tick, so it fails like a number
    // out of range.
    if (p_lv.Checkboxes() == 0 || p_nIndex < 1 || p_nIndex > p_lv.ListItems()->Count()) {
        Fail("cannot tick item " + std::to_string(p_nIndex) + " of " + p_lv.Name());
    }
    p_lv.UserTickItem(p_nIndex, p_bChecked);
}

void ScriptedUser::Press(forms::Form& p_frm, int16_t p_nKeyAscii) {
    if (!p_frm.IsLoaded() || p_frm.Visible() == 0) {
        Fail("cannot press a key on " + p_frm.Name() + ": it is not shown");
    }
    p_frm.UserKey(p_nKeyAscii);
}

void ScriptedUser::PressKey(forms::Control& p_ctl, int16_t p_nKeyCode, int16_t p_nShift) {
    Focus(p_ctl);
    forms::Form* form = p_ctl.ParentForm();
    // Taking the focus can run program code that hides or unloads the form, so its state is
    // checked again before the key goes out. The key is handed to the form, which is why the
    // control needs the focus first.
    if (form == nullptr || !form->IsLoaded() || form->Visible() == 0) {
        Fail("cannot press a key on " + p_ctl.Name() + ": its form is not shown");
    }
    form->UserKeyDown(p_nKeyCode, p_nShift);
}

void ScriptedUser::Close(forms::Form& p_frm) {
    if (!p_frm.IsLoaded() || p_frm.Visible() == 0 || p_frm.ControlBox() == 0) {
        Fail("cannot close " + p_frm.Name() + ": it is not shown or has no close box");
    }
    p_frm.UserClose();
}

void ScriptedUser::ChooseItem(forms::Menu& p_mn, std::string_view p_sItem) {
    if (m_oBackend.OpenMenu() != &p_mn) {
        Fail("cannot choose " + std::string(p_sItem) + " in the menu " + p_mn.Name() + ": it is not shown");
    }
    auto item = p_mn.FindItem(p_sItem);
    if (!item || item->Visible() == 0 || item->Enabled() == 0 || item->IsSeparator()) {
        Fail("cannot choose " + std::string(p_sItem) + " in the menu " + p_mn.Name());
    }
    // The menu closes before the chosen item's Click runs, as a real one does.
    if (!item->KeepsMenuOpen()) {
        m_oBackend.m_pOpenMenu = nullptr;
    }
    item->Choose();
}

void ScriptedUser::DragDivider(listview::ListView& p_lv, int32_t p_nColumn,
                               const std::vector<float>& p_aWidths) {
    NeedHeader(p_lv, "drag a divider of");
    // An empty list of widths is refused because back() below needs an element.
    if (p_aWidths.empty() || p_nColumn < 1 || p_nColumn > p_lv.ColumnHeaders()->Count()) {
        Fail("cannot drag the divider of column " + std::to_string(p_nColumn) + " of " + p_lv.Name());
    }
    for (float w : p_aWidths) {
        p_lv.UserHeaderAction({EHeaderAction::haResizing, p_nColumn, w});
    }
    // Widths 1000 and 1500 give resizing 1000, resizing 1500, then resized 1500.
    p_lv.UserHeaderAction({EHeaderAction::haResized, p_nColumn, p_aWidths.back()});
}

void ScriptedUser::DoubleClickDivider(listview::ListView& p_lv, int32_t p_nColumn) {
    NeedHeader(p_lv, "double-click a divider of");
    const float fit = m_oBackend.ColumnFitWidth(p_lv, p_nColumn);
    // A negative fit is the sign that the column cannot be measured; 0 is accepted. With the
    // headless measures, a widest text of 10 characters gives 10 * 120 + 240 = 1440 twips.
    if (fit < 0.0f) {
        Fail("cannot double-click the divider of column " + std::to_string(p_nColumn) + " of " + p_lv.Name());
    }
    p_lv.UserHeaderAction({EHeaderAction::haResizing, p_nColumn, fit});
    p_lv.UserHeaderAction({EHeaderAction::haResized, p_nColumn, fit});
}

void ScriptedUser::DragHeader(listview::ListView& p_lv, int32_t p_nColumn, int16_t p_nPosition) {
    NeedHeader(p_lv, "drag a header of");
    if (p_nColumn < 1 || p_nColumn > p_lv.ColumnHeaders()->Count() || p_nPosition < 1 ||
        p_nPosition > p_lv.ColumnHeaders()->Count()) {
        Fail("cannot drag header " + std::to_string(p_nColumn) + " of " + p_lv.Name() + " to " +
             std::to_string(p_nPosition));
    }
    p_lv.UserHeaderAction({EHeaderAction::haLeftDown, p_nColumn});
    // The 0.0f only fills the width's place, so that the target slot can follow it.
    p_lv.UserHeaderAction({EHeaderAction::haDropped, p_nColumn, 0.0f, p_nPosition});
}

void ScriptedUser::ClickHeader(listview::ListView& p_lv, int32_t p_nColumn) {
    NeedHeader(p_lv, "click a header of");
    if (p_nColumn < 1 || p_nColumn > p_lv.ColumnHeaders()->Count()) {
        Fail("cannot click header " + std::to_string(p_nColumn) + " of " + p_lv.Name() + ": no such header");
    }
    p_lv.UserHeaderAction({EHeaderAction::haLeftDown, p_nColumn});
}

void ScriptedUser::RightClickHeader(listview::ListView& p_lv, int32_t p_nColumn) {
    NeedHeader(p_lv, "right-click the header of");
    // Column 0 is allowed, unlike in ClickHeader, because it means the space beside the headers.
    if (p_nColumn < 0 || p_nColumn > p_lv.ColumnHeaders()->Count()) {
        Fail("cannot right-click header " + std::to_string(p_nColumn) + " of " + p_lv.Name() +
             ": no such header");
    }
    p_lv.UserHeaderAction({EHeaderAction::haRightClick, p_nColumn});
}

void ScriptedUser::Wait(uint32_t p_nMs) {
    // Under another timer driver, moving the virtual clock would not make this thread's timers
    // fire, so the wait fails at once.
    if (&loop::CurrentTimerDriver() != &loop::VirtualClock::Instance()) {
        Fail("cannot wait " + std::to_string(p_nMs) + " ms: the timers do not run on the virtual clock");
    }
    // What is already pending runs at the present time, before the clock moves on.
    loop::RunPending();
    loop::AdvanceClock(p_nMs);
}

} // namespace kx::headless
