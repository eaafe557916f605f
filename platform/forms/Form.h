#pragma once
// A form: its window settings, its controls in order, its menus, Load and Unload, modeless
// and modal show, popup menus and the keyboard. A form object outlives its loads: its
// members and controls keep their values after it unloads, until it is released.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <kolvex/automation/Object.h>
#include <kolvex/forms/ControlHolder.h>
#include <kolvex/forms/ControlList.h>
#include <kolvex/forms/Menu.h>
#include <kolvex/forms/Peer.h>
#include <kolvex/forms/Picture.h>

#pragma GCC visibility push(default)

namespace kx::forms {

enum EFormBorderStyle : int16_t {
    vbBSNone = 0,
    vbFixedSingle = 1,
    vbSizable = 2,
    vbFixedDialog = 3,
    vbFixedToolWindow = 4,
    vbSizableToolWindow = 5,
};
enum EStartUpPosition : int16_t {
    vbStartUpManual = 0,
    vbStartUpOwner = 1,
    vbStartUpScreen = 2,
    vbStartUpWindowsDefault = 3,
};
enum EShowStyle : int16_t { vbModeless = 0, vbModal = 1 };
// Why a form unloads, as QueryUnload hears it.
enum EUnloadMode : int16_t { vbFormControlMenu = 0, vbFormCode = 1 };

class Form : public Object, public ControlHolder {
public:
    // The name doubles as the type name a late-bound caller sees, as for a designed form.
    explicit Form(std::string p_sName);
    ~Form() override;

    std::string TypeName() const override { return m_sName; }
    const std::string& Name() const { return m_sName; }

    const std::string& Caption() const { return m_sCaption; }
    void SetCaption(std::string p_s);
    int16_t BorderStyle() const { return m_nBorderStyle; }
    void SetBorderStyle(int16_t p_n);
    VBool ControlBox() const { return m_bControlBox; }
    void SetControlBox(VBool p_b);
    VBool MinButton() const { return m_bMinButton; }
    void SetMinButton(VBool p_b);
    VBool MaxButton() const { return m_bMaxButton; }
    void SetMaxButton(VBool p_b);
    VBool ShowInTaskbar() const { return m_bShowInTaskbar; }
    void SetShowInTaskbar(VBool p_b);
    int16_t StartUpPosition() const { return m_nStartUpPosition; }
    void SetStartUpPosition(int16_t p_n);
    int32_t ClientWidth() const { return m_nClientWidth; } // twips
    void SetClientWidth(int32_t p_n);
    int32_t ClientHeight() const { return m_nClientHeight; }
    void SetClientHeight(int32_t p_n);
    const std::shared_ptr<Picture>& Icon() const { return m_oIcon; }
    void SetIcon(std::shared_ptr<Picture> p_o);

    // Every control of the form, frames' controls included, in the form's order.
    const std::vector<std::shared_ptr<Control>>& Controls() const { return m_aAll; }
    std::shared_ptr<ControlList> ControlsList();
    std::shared_ptr<Control> FindControl(std::string_view p_sName) const;
    template <class T> std::shared_ptr<T> ControlOf(std::string_view p_sName) const {
        return std::dynamic_pointer_cast<T>(FindControl(p_sName));
    }

    // A top-level menu of the form.
    std::shared_ptr<Menu> AddMenu(std::string p_sName, std::string p_sCaption);
    const std::vector<std::shared_ptr<Menu>>& Menus() const { return m_aMenus; }

    // Loads the form once (Load runs); further calls do nothing while it is loaded.
    void Load();
    // Unloads it (QueryUnload and Unload may cancel); answers whether it unloaded. The
    // controls then go back to the form's design: their settings and contents (texts, ticks,
    // list rows and headers, combo entries) as they were, and controls placed since are
    // taken off. The form's own members and settings keep their values.
    bool Unload(int16_t p_nMode = vbFormCode);
    // Takes the controls as they stand now as the form's design. The container takes it
    // once a stored form is read; otherwise the first Load takes it.
    void KeepDesign();
    bool IsLoaded() const { return m_bLoaded; }
    // Loads and shows it; style 1 is modal and returns after the form has unloaded.
    void Show(int16_t p_nStyle = vbModeless);
    void Hide();
    VBool Visible() const { return ToVBool(m_bVisible); }
    bool IsModal() const { return m_bModal; }
    // The control the form is shown inside (a page on a tab strip), or none: that control
    // shows and hides it, never as a window of its own, and a backend puts its peer there.
    Control* ShownInside() const { return m_pInside; }
    // Shows a menu of the form at the pointer; returns when it has closed.
    void PopupMenu(Menu& p_mn);

    // The control that has the focus, or none.
    Control* ActiveControl() const { return m_pActive; }
    void SetActiveControl(Control* p_pCtl);

    // What the user does to the window (peer calls): the close box, and a typed key. Enter
    // goes to a focused command button, else the Default button; Escape to the Cancel
    // button; any other key (and these without such a button) to the focused control, or to
    // the form when no control has the focus.
    void UserClose();
    void UserKey(int16_t p_nKeyAscii);
    // A key pressed, by its code: the focused control's KeyDown. True when it took the key.
    bool UserKeyDown(int16_t p_nKeyCode, int16_t p_nShift);

    std::function<void()> OnLoad;
    std::function<void(int16_t& p_nCancel, int16_t p_nUnloadMode)> OnQueryUnload;
    std::function<void(int16_t& p_nCancel)> OnUnload;
    std::function<void(int16_t& p_nKeyAscii)> OnKeyPress;

    Form* HolderForm() override { return this; }
    Object& HolderObject() override { return *this; }

    Peer* GetPeer() const { return m_oPeer.get(); }
    void SetPeer(std::unique_ptr<Peer> p_oPeer) { m_oPeer = std::move(p_oPeer); }

protected:
    const MemberTable& Members() const override { return FormMembers(); }
    // The members every form serves late-bound; a form class's table builds on it.
    static const MemberTable& FormMembers();
    void Registered(const std::shared_ptr<Control>& p_oCtl) override;

private:
    friend class TabStrip; // shows its pages inside itself
    void ShowInside(bool p_bShown);
    void SetShownInside(Control* p_pCtl) { m_pInside = p_pCtl; }

    void Changed(std::string_view p_sSetting);
    void FocusFirst();
    // Every control hears that the form unloads; their errors go to the error reporter.
    void EndControls() noexcept;
    void RestoreDesign();

    struct Designed {
        std::shared_ptr<Control> oControl;
        std::function<void()> fnRestore;
    };

    std::string m_sName;
    std::string m_sCaption;
    int16_t m_nBorderStyle = vbSizable;
    VBool m_bControlBox = vbTrue;
    VBool m_bMinButton = vbTrue;
    VBool m_bMaxButton = vbTrue;
    VBool m_bShowInTaskbar = vbTrue;
    int16_t m_nStartUpPosition = vbStartUpWindowsDefault;
    int32_t m_nClientWidth = 4800;
    int32_t m_nClientHeight = 3600;
    std::shared_ptr<Picture> m_oIcon;
    std::vector<std::shared_ptr<Control>> m_aAll;
    std::vector<std::shared_ptr<Menu>> m_aMenus;
    std::vector<Designed> m_aDesign;
    bool m_bDesignKept = false;
    Control* m_pActive = nullptr;
    Control* m_pInside = nullptr;
    bool m_bLoaded = false;
    bool m_bUnloading = false;
    bool m_bVisible = false;
    bool m_bModal = false;
    std::unique_ptr<Peer> m_oPeer;
};

} // namespace kx::forms

#pragma GCC visibility pop
