/*
 * Keeps the state of a menu and its nested items and tells the current backend when a setting
 * changes. A chosen item passes through Choose, which decides whether its click handler runs.
 */
#include <kolvex/forms/Menu.h>

#include <kolvex/forms/Backend.h>

namespace kx::forms {

Menu::Menu(Form* p_pForm, std::string p_sName, std::string p_sCaption)
    : m_pForm(p_pForm), m_sName(std::move(p_sName)), m_sCaption(std::move(p_sCaption)) {}

void Menu::SetCaption(std::string p_s) {
    m_sCaption = std::move(p_s);
    CurrentBackend().MenuChanged(*this, "Caption");
}

void Menu::SetEnabled(VBool p_b) {
    m_bEnabled = ToVBool(p_b != 0);
    CurrentBackend().MenuChanged(*this, "Enabled");
}

void Menu::SetVisible(VBool p_b) {
    m_bVisible = ToVBool(p_b != 0);
    CurrentBackend().MenuChanged(*this, "Visible");
}

void Menu::SetChecked(VBool p_b) {
    m_bChecked = ToVBool(p_b != 0);
    // Checking makes the item checkable for good: unchecking it later leaves the flag set, and
    // only SetCheckable(false) clears it.
    m_bCheckable = m_bCheckable || m_bChecked != 0;
    CurrentBackend().MenuChanged(*this, "Checked");
}

void Menu::SetCheckable(bool p_b) {
    m_bCheckable = p_b;
    // Reported as "Checked", the same setting name SetChecked uses.
    CurrentBackend().MenuChanged(*this, "Checked");
}

void Menu::SetItems(std::vector<std::shared_ptr<Menu>> p_aItems) {
    // Compares pointers, not contents: the same item objects in the same order count as no change.
    if (p_aItems == m_aItems) {
        return;
    }
    m_aItems = std::move(p_aItems);
    CurrentBackend().MenuChanged(*this, "Items");
}

std::shared_ptr<Menu> Menu::AddItem(std::string p_sName, std::string p_sCaption) {
    auto item = std::make_shared<Menu>(m_pForm, std::move(p_sName), std::move(p_sCaption));
    // Appending sends no MenuChanged, unlike SetItems.
    m_aItems.push_back(item);
    return item;
}

std::shared_ptr<Menu> Menu::FindItem(std::string_view p_sName) const {
    // Looks at direct items only, not their submenus; the first exact match wins, and none gives a
    // null pointer.
    for (const auto& i : m_aItems) {
        if (i->Name() == p_sName) {
            return i;
        }
    }
    return {};
}

void Menu::Choose() {
    if (m_bEnabled != 0 && !IsSeparator() && OnClick) {
        OnClick();
    }
}

const MemberTable& Menu::Members() const {
    using B = Bind<Menu>;
    static const MemberTable table{
        B::Get("Name", &Menu::Name),
        B::Prop("Caption", &Menu::Caption, &Menu::SetCaption),
        B::BoolProp("Enabled", &Menu::Enabled, &Menu::SetEnabled),
        B::BoolProp("Visible", &Menu::Visible, &Menu::SetVisible),
        B::BoolProp("Checked", &Menu::Checked, &Menu::SetChecked),
    };
    return table;
}

} // namespace kx::forms
