#pragma once
// A menu of a form or an item of a menu: caption, enabled and visible flags, its items in
// order, and the Click a chosen item raises.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/Object.h"
#include "platform/forms/Peer.h"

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

    // Adds an item at the end of this menu.
    std::shared_ptr<Menu> AddItem(std::string p_sName, std::string p_sCaption);
    const std::vector<std::shared_ptr<Menu>>& Items() const { return m_aItems; }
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
    std::vector<std::shared_ptr<Menu>> m_aItems;
    std::unique_ptr<Peer> m_oPeer;
};

} // namespace kx::forms

#pragma GCC visibility pop
