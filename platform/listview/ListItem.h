#pragma once
// One row of a list view: text, key (unique in its list), check box, selection, position
// and the texts of its other columns.

#include <cstdint>
#include <string>
#include <vector>

#include <kolvex/automation/Object.h>

#pragma GCC visibility push(default)

namespace kx::listview {

class ListItems;

class ListItem : public Object {
public:
    std::string TypeName() const override { return "ListItem"; }

    const std::string& Text() const { return m_sText; }
    void SetText(std::string p_s);
    const std::string& Key() const { return m_sKey; }
    // A key another item of the list has raises 35602; the empty text means no key.
    void SetKey(std::string p_s);
    VBool Checked() const { return m_bChecked; }
    void SetChecked(VBool p_b);
    VBool Selected() const { return m_bSelected; }
    // Selecting one item deselects the one selected before.
    void SetSelected(VBool p_b);
    int32_t Index() const; // 1-based position, top first
    // The text in column i + 1 of the row; i from 1 to the header count - 1, else 380.
    std::string SubItems(int32_t p_nIndex) const;
    void SetSubItems(int32_t p_nIndex, std::string p_s);

protected:
    const MemberTable& Members() const override;

private:
    friend class ListItems;
    ListItems& Owner() const;
    void CheckSubItem(int32_t p_nIndex) const;

    ListItems* m_pOwner = nullptr;
    std::string m_sText;
    std::string m_sKey;
    VBool m_bChecked = vbFalse;
    VBool m_bSelected = vbFalse;
    std::vector<std::string> m_aSubItems;
};

} // namespace kx::listview

#pragma GCC visibility pop
