#pragma once
// The scripted user's hands on one backend: each action as a user performs it there (the
// headless backend's scripted user, or real Qt input events on the real widgets), and what
// is open at the moment. The script runner has already found the target and checked that a
// user could act on it.

#include <cstdint>
#include <string>

#include <kolvex/container/PropertySheet.h>
#include <kolvex/forms/CheckBox.h>
#include <kolvex/forms/ComboBox.h>
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/OptionButton.h>
#include <kolvex/forms/TextBox.h>
#include <kolvex/listview/ListView.h>

namespace kolvex {

class Hands {
public:
    virtual ~Hands() = default;

    // A popup menu is open.
    virtual bool MenuOpen() const = 0;
    // The modal form on top, or none.
    virtual kx::forms::Form* TopModal() const = 0;
    // A file dialog is open (on top of everything else).
    virtual bool FileDialogOpen() const = 0;

    // Header actions by the header's Index.
    virtual void RightClickHeader(kx::listview::ListView& p_lv, int32_t p_nColumn) = 0;
    virtual void LeftDownHeader(kx::listview::ListView& p_lv, int32_t p_nColumn) = 0;
    // Drags the divider to a width in pixels (not the width it has).
    virtual void ResizeHeader(kx::listview::ListView& p_lv, int32_t p_nColumn, int32_t p_nPixels) = 0;
    // Drags the header and lets it go over the left half of the header p_nOver; the header
    // then stands at p_nNewPosition (the same place: nothing moves).
    virtual void DragHeader(kx::listview::ListView& p_lv, int32_t p_nColumn, int32_t p_nOver,
                            int16_t p_nNewPosition) = 0;

    // The item of the open popup menu with that caption; Escape on it.
    virtual void ChooseMenuItem(const std::string& p_sCaption) = 0;
    virtual void DismissMenu() = 0;

    virtual void Tick(kx::listview::ListView& p_lv, int32_t p_nItem, bool p_bChecked) = 0;
    virtual void Select(kx::listview::ListView& p_lv, int32_t p_nItem) = 0;
    virtual void Click(kx::forms::CommandButton& p_bt) = 0;
    virtual void Choose(kx::forms::OptionButton& p_opt) = 0;
    virtual void Type(kx::forms::TextBox& p_txt, const std::string& p_sText) = 0;
    virtual void Pick(kx::forms::ComboBox& p_cmb, int32_t p_nEntry) = 0;
    virtual void Key(kx::forms::Control& p_ctl, int16_t p_nKeyAscii) = 0;
    // A key without a character, by its key code, with shift keys (1 Shift, 2 Ctrl, 4 Alt).
    virtual void PressKey(kx::forms::Control& p_ctl, int16_t p_nKeyCode, int16_t p_nShift) = 0;
    virtual void Click(kx::forms::CheckBox& p_chk) = 0;
    virtual void SelectTab(kx::container::PropertySheet& p_sheet, int32_t p_nTab) = 0;
    // The window's close box.
    virtual void Close(kx::forms::Form& p_frm) = 0;
    // The open file dialog: the file picked (an absolute path to an existing file), or
    // the dialog cancelled.
    virtual void PickFile(const std::string& p_sPath) = 0;
    virtual void CancelFile() = 0;
    // Design mode's way to the add-on's property sheet.
    virtual void OpenProperties() = 0;
    // A PNG of the active window.
    virtual void Screenshot(const std::string& p_sFile) = 0;
    // Where the active window is on its screen, in pixels: "window NAME LEFT TOP WIDTH
    // HEIGHT" of its frame and "screen LEFT TOP WIDTH HEIGHT" of the screen's available
    // area, tab-separated, then "end".
    virtual std::string WindowPlace() = 0;
};

} // namespace kolvex
