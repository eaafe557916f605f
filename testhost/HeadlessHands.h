#pragma once
// The scripted user on the headless backend: the backend's own scripted user performs each
// action, and every modal form and popup menu the program shows runs the script's next
// actions until it has closed, the way a nested loop of a real backend would.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testhost/Hands.h"
#include "testhost/ScriptRunner.h"
#include <kolvex/container/ClassLoader.h>
#include <kolvex/headless/HeadlessBackend.h>

namespace kolvex {

class HeadlessHands final : public kx::headless::HeadlessBackend, public Hands {
public:
    HeadlessHands(ScriptRunner& p_oRunner, kx::container::ClassLoader& p_oLoader);

    // Runs the script on the shown main form; a script that ends with it open closes it.
    void Run(kx::forms::Form& p_frmMain);

    void ShowModal(kx::forms::Form& p_frm) override;
    void PopupMenu(kx::forms::Form& p_frm, kx::forms::Menu& p_mn) override;
    int32_t MsgBox(const kx::forms::MsgBoxRequest& p_oRequest) override;
    bool ShowOpen(kx::forms::FileDialog& p_dlg) override;

    bool MenuOpen() const override;
    kx::forms::Form* TopModal() const override;
    bool FileDialogOpen() const override;
    void RightClickHeader(kx::listview::ListView& p_lv, int32_t p_nColumn) override;
    void LeftDownHeader(kx::listview::ListView& p_lv, int32_t p_nColumn) override;
    void ResizeHeader(kx::listview::ListView& p_lv, int32_t p_nColumn, int32_t p_nPixels) override;
    void DragHeader(kx::listview::ListView& p_lv, int32_t p_nColumn, int32_t p_nOver,
                    int16_t p_nNewPosition) override;
    void ChooseMenuItem(const std::string& p_sCaption) override;
    void DismissMenu() override;
    void Tick(kx::listview::ListView& p_lv, int32_t p_nItem, bool p_bChecked) override;
    void Select(kx::listview::ListView& p_lv, int32_t p_nItem) override;
    void Click(kx::forms::CommandButton& p_bt) override;
    void Choose(kx::forms::OptionButton& p_opt) override;
    void Type(kx::forms::TextBox& p_txt, const std::string& p_sText) override;
    void Pick(kx::forms::ComboBox& p_cmb, int32_t p_nEntry) override;
    void Key(kx::forms::Control& p_ctl, int16_t p_nKeyAscii) override;
    void PressKey(kx::forms::Control& p_ctl, int16_t p_nKeyCode, int16_t p_nShift) override;
    void Click(kx::forms::CheckBox& p_chk) override;
    void SelectTab(kx::container::PropertySheet& p_sheet, int32_t p_nTab) override;
    void Close(kx::forms::Form& p_frm) override;
    void PickFile(const std::string& p_sPath) override;
    void CancelFile() override;
    void OpenProperties() override;
    void Screenshot(const std::string& p_sFile) override;
    std::string WindowPlace() override;

private:
    // Runs actions while the window is open; the script's end then is an error.
    void RunWhile(const std::function<bool()>& p_fnOpen, const std::string& p_sWhat);

    ScriptRunner& m_oRunner;
    kx::container::ClassLoader& m_oLoader;
    std::vector<kx::forms::Form*> m_aModals;
    std::vector<kx::forms::Menu*> m_aMenus;
    bool m_bDismissed = false;
    std::string m_sChosen; // the item chosen in the open menu, run once it has closed
    // The open file dialog: open, and what the user picked.
    struct FileDialogState {
        bool bOpen = false;
        std::optional<std::string> sPicked;
    };
    FileDialogState* m_pFileDialog = nullptr;
};

} // namespace kolvex
