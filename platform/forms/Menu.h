#pragma once
// A menu of a form or an item of a menu: caption, enabled, visible and checked flags, its
// items in order, and the Click a chosen item raises. An item captioned "-" is a separator
// line, which nobody can choose.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <kolvex/automation/Object.h>
#include <kolvex/forms/Peer.h>

#pragma GCC visibility push(default)

namespace kx::forms {

class Form;

class Menu : public Object {
public:
    Menu(Form* p_pForm, std::string p_sName, std::string p_sCaption);

    std::string TypeName() const override { return "Menu"; }
    const std::string& Name() const { return m_sName; }
    const std::string& Caption() const { return m_sCaption; }
    void SetCaption(std::string p_s);
    VBool Enabled() const { return m_bEnabled; }
    void SetEnabled(VBool p_b);
    VBool Visible() const { return m_bVisible; }
    void SetVisible(VBool p_b);
    // A check mark beside the caption. A checkable item always shows whether it is checked
    // (a screen reader says "not checked" too); one set checked becomes checkable.
    VBool Checked() const { return m_bChecked; }
    void SetChecked(VBool p_b);
    bool Checkable() const { return m_bCheckable; }
    void SetCheckable(bool p_b);
    bool IsSeparator() const { return m_sCaption == "-"; }
    // Choosing the item runs its Click and leaves the menu open, on the same item, for the
    // next choice (a checkable item ticked in turn); off unless set.
    bool KeepsMenuOpen() const { return m_bKeepsMenuOpen; }
    void SetKeepsMenuOpen(bool p_b) { m_bKeepsMenuOpen = p_b; }

    // Adds an item at the end of this menu.
    std::shared_ptr<Menu> AddItem(std::string p_sName, std::string p_sCaption);
    const std::vector<std::shared_ptr<Menu>>& Items() const { return m_aItems; }
    // Replaces the items: a menu made afresh before each popup (items of this form's).
    void SetItems(std::vector<std::shared_ptr<Menu>> p_aItems);
    std::shared_ptr<Menu> FindItem(std::string_view p_sName) const;
    Form* ParentForm() const { return m_pForm; }

    // The user chose the item (peer call): raises Click when it is enabled.
    void Choose();
    std::function<void()> OnClick;

    Peer* GetPeer() const { return m_oPeer.get(); }
    void SetPeer(std::unique_ptr<Peer> p_oPeer) { m_oPeer = std::move(p_oPeer); }

protected:
    const MemberTable& Members() const override;

private:
    Form* m_pForm;
    std::string m_sName;
    std::string m_sCaption;
    VBool m_bEnabled = vbTrue;
    VBool m_bVisible = vbTrue;
    VBool m_bChecked = vbFalse;
    bool m_bCheckable = false;
    bool m_bKeepsMenuOpen = false;
    std::vector<std::shared_ptr<Menu>> m_aItems;
    std::unique_ptr<Peer> m_oPeer;
};

} // namespace kx::forms

#pragma GCC visibility pop
