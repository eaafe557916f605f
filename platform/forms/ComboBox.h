#pragma once
// A combo box: a drop-down combo (an editable text) or a drop-down list (style 2, the user
// can only pick an entry); its entries, the picked entry and the events Click and Change.

#include <functional>
#include <string>
#include <vector>

#include <kolvex/forms/Control.h>

#pragma GCC visibility push(default)

namespace kx::forms {

enum EComboStyle : int16_t { vbComboDropdown = 0, vbComboSimple = 1, vbComboDropdownList = 2 };

class ComboBox : public Control {
public:
    std::string TypeName() const override { return "ComboBox"; }

    int16_t Style() const { return m_nStyle; }
    void SetStyle(int16_t p_n);
    // Appends the entry, or inserts it before the 0-based index.
    void AddItem(std::string p_sItem, int32_t p_nIndex = -1);
    void Clear();
    int32_t ListCount() const { return static_cast<int32_t>(m_aItems.size()); }
    const std::string& List(int32_t p_nIndex) const; // 0-based; outside raises 381
    // The picked entry, -1 for none. Picking another entry raises Click.
    int32_t ListIndex() const { return m_nListIndex; }
    void SetListIndex(int32_t p_n);
    // The shown text. A drop-down list takes only an entry's text (picking it); any other
    // text raises 383.
    std::string Text() const;
    void SetText(std::string p_s);

    // The user picked an entry, or typed a text in a drop-down combo (peer calls).
    void UserPick(int32_t p_nIndex);
    bool UserSetText(std::string p_s);

    std::function<void()> OnClick;
    std::function<void()> OnChange;
    bool CanFocus() const override { return true; }

    std::function<void()> DesignRestorer() override;

protected:
    const MemberTable& Members() const override;

private:
    int16_t m_nStyle = vbComboDropdown;
    std::vector<std::string> m_aItems;
    int32_t m_nListIndex = -1;
    std::string m_sText; // the edit text of a drop-down combo
};

} // namespace kx::forms

#pragma GCC visibility pop
