#pragma once
// What the scripted user of the headless backend can do, each action through the same
// calls a backend's peer makes when a real user acts. An action a real user could not do
// (a disabled button, a locked text box, a hidden form) fails the script.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <kolvex/forms/CheckBox.h>
#include <kolvex/forms/ComboBox.h>
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/Menu.h>
#include <kolvex/forms/OptionButton.h>
#include <kolvex/forms/TextBox.h>
#include <kolvex/listview/ListView.h>

#pragma GCC visibility push(default)

namespace kx::headless {

class HeadlessBackend;

class ScriptedUser {
public:
    explicit ScriptedUser(HeadlessBackend& p_oBackend) : m_oBackend(p_oBackend) {}

    void Click(forms::CommandButton& p_bt);
    void Type(forms::TextBox& p_txt, std::string p_sText); // replaces the text
    void Pick(forms::ComboBox& p_cmb, std::string_view p_sEntry);
    void Choose(forms::OptionButton& p_opt);
    void Click(forms::CheckBox& p_chk);
    void Focus(forms::Control& p_ctl);
    void ClickItem(listview::ListView& p_lv, int32_t p_nIndex);
    void Tick(listview::ListView& p_lv, int32_t p_nIndex, bool p_bChecked);
    // A key typed on the form (it goes where the form sends it).
    void Press(forms::Form& p_frm, int16_t p_nKeyAscii);
    // A key without a character (an arrow, a function key, the context-menu key) pressed
    // with shift keys on the control, which takes the focus first: its KeyDown.
    void PressKey(forms::Control& p_ctl, int16_t p_nKeyCode, int16_t p_nShift);
    // The window's close box.
    void Close(forms::Form& p_frm);
    // Chooses the item of the menu being shown, which closes it unless the item keeps it
    // open; a menu not shown fails.
    void ChooseItem(forms::Menu& p_mn, std::string_view p_sItem);

    // The header, as a mouse works it: a divider dragged through the widths (resizing at
    // each width, resized at the last; a press on a divider is no left button down on a
    // header), a header dragged to a display slot (left button down, dropped), a header
    // pressed and let go without a drag (left button down), a right click (column 0 beside
    // the headers). Only a list in report view shows its header.
    void DragDivider(listview::ListView& p_lv, int32_t p_nColumn, const std::vector<float>& p_aWidths);
    // A double click on the column's divider: the column takes the width that fits its texts
    // (the backend's ColumnFitWidth), told as a resize.
    void DoubleClickDivider(listview::ListView& p_lv, int32_t p_nColumn);
    void DragHeader(listview::ListView& p_lv, int32_t p_nColumn, int16_t p_nPosition);
    void ClickHeader(listview::ListView& p_lv, int32_t p_nColumn);
    void RightClickHeader(listview::ListView& p_lv, int32_t p_nColumn);

    // Lets p_nMs milliseconds pass on the loop's virtual clock, as a user waits with a form
    // or menu open: the timers of this thread fire at their due times, in order.
    void Wait(uint32_t p_nMs);

private:
    void NeedUsable(const forms::Control& p_ctl, std::string_view p_sAction) const;
    void NeedHeader(const listview::ListView& p_lv, std::string_view p_sAction) const;
    [[noreturn]] void Fail(const std::string& p_sWhy) const;

    HeadlessBackend& m_oBackend;
};

} // namespace kx::headless

#pragma GCC visibility pop
