/*
 * Keeps the entries, the picked index and the text of a combo in step. With style 2 the text is
 * read from the picked entry and the edit text is left out of use; with the other styles the edit
 * text is stored by itself and the index is looked up from it. Picks and typed texts of the user
 * pass an enabled check and then take the program's own setters, which change the state before
 * they tell the backend and raise events.
 */
#include <kolvex/forms/ComboBox.h>

#include <kolvex/automation/AutomationError.h>

namespace kx::forms {

void ComboBox::SetStyle(int16_t p_n) {
    if (p_n < vbComboDropdown || p_n > vbComboDropdownList) {
        RaiseRunTime(rteInvalidPropertyValue);
    }
    m_nStyle = p_n;
    Changed("Style");
}

void ComboBox::AddItem(std::string p_sItem, int32_t p_nIndex) {
    // An index equal to the count is allowed and puts the entry last, as -1 does.
    if (p_nIndex < -1 || p_nIndex > ListCount()) {
        RaiseRunTime(rteInvalidCall);
    }
    if (p_nIndex == -1) {
        m_aItems.push_back(std::move(p_sItem));
    } else {
        m_aItems.insert(m_aItems.begin() + p_nIndex, std::move(p_sItem));
        // Keeps the same entry picked: with index 2 picked, an insertion at 1 or 2 makes it 3, and
        // one at 3 leaves it. With nothing picked, -1 is below any insertion index and stays.
        if (m_nListIndex >= p_nIndex) {
            ++m_nListIndex;
        }
    }
    Changed("List");
}

void ComboBox::Clear() {
    m_aItems.clear();
    // The index must go with the entries, since Text() uses it unchecked to reach into them.
    // Neither Click nor Change is raised here.
    m_nListIndex = -1;
    m_sText.clear();
    Changed("List");
}

const std::string& ComboBox::List(int32_t p_nIndex) const {
    if (p_nIndex < 0 || p_nIndex >= ListCount()) {
        RaiseRunTime(381, "Invalid property array index");
    }
    return m_aItems[static_cast<size_t>(p_nIndex)];
}

void ComboBox::SetListIndex(int32_t p_n) {
    if (p_n < -1 || p_n >= ListCount()) {
        RaiseRunTime(rteInvalidPropertyValue);
    }
    // A copy of the text from before the change, needed below to decide on Change.
    std::string before = Text();
    bool picked = p_n != m_nListIndex;
    m_nListIndex = p_n;
    if (m_nStyle != vbComboDropdownList) {
        m_sText = p_n >= 0 ? m_aItems[static_cast<size_t>(p_n)] : std::string();
    }
    Changed("ListIndex");
    // Picking the same entry again, or -1 for none, raises no Click, though the backend is told in
    // both cases.
    if (picked && p_n >= 0 && OnClick) {
        OnClick();
    }
    // Compares texts, not indexes: moving between two entries that both read "A" raises Click but
    // no Change.
    if (m_nStyle != vbComboDropdownList && Text() != before && OnChange) {
        OnChange();
    }
}

std::string ComboBox::Text() const {
    if (m_nStyle == vbComboDropdownList) {
        return m_nListIndex >= 0 ? m_aItems[static_cast<size_t>(m_nListIndex)] : std::string();
    }
    return m_sText;
}

void ComboBox::SetText(std::string p_s) {
    if (m_nStyle == vbComboDropdownList) {
        // The match is exact, including case, and the first of several equal entries is picked.
        for (size_t i = 0; i < m_aItems.size(); ++i) {
            if (m_aItems[i] == p_s) {
                SetListIndex(static_cast<int32_t>(i));
                return;
            }
        }
        RaiseRunTime(383, "'Text' property is read-only");
    }
    if (p_s == m_sText) {
        return;
    }
    m_sText = std::move(p_s);
    m_nListIndex = -1;
    // The index follows the text without raising Click: with entries "A", "B", "B", the text "B"
    // gives 1 and "C" leaves -1.
    for (size_t i = 0; i < m_aItems.size(); ++i) {
        if (m_aItems[i] == m_sText) {
            m_nListIndex = static_cast<int32_t>(i);
            break;
        }
    }
    Changed("Text");
    if (OnChange) {
        OnChange();
    }
}

void ComboBox::UserPick(int32_t p_nIndex) {
    if (Enabled() != 0) {
        SetListIndex(p_nIndex);
    }
}

bool ComboBox::UserSetText(std::string p_s) {
    // The answer tells whether the text was accepted, not whether it differed: the text already
    // shown also gives true.
    if (Enabled() == 0 || m_nStyle == vbComboDropdownList) {
        return false;
    }
    SetText(std::move(p_s));
    return true;
}

const MemberTable& ComboBox::Members() const {
    using B = Bind<ComboBox>;
    static const MemberTable table{
        ControlMembers(),
        {
            B::Prop("Style", &ComboBox::Style, &ComboBox::SetStyle),
            B::Method("AddItem",
                      [](ComboBox& c, Args a) {
                          if (a.empty() || a.size() > 2) {
                              RaiseRunTime(rteWrongArguments);
                          }
                          // An empty second argument counts as left out and appends.
                          c.AddItem(a[0].ToString(), a.size() > 1 && !a[1].IsEmpty() ? a[1].ToLong() : -1);
                      }),
            B::Method("Clear", [](ComboBox& c) { c.Clear(); }),
            B::Get("ListCount", &ComboBox::ListCount),
            B::Method("List",
                      [](ComboBox& c, Args a) -> Variant {
                          detail::ExpectArgs(a, 1);
                          return c.List(a[0].ToLong());
                      }),
            B::Prop("ListIndex", &ComboBox::ListIndex, &ComboBox::SetListIndex),
            B::Prop("Text", &ComboBox::Text, &ComboBox::SetText),
        }};
    return table;
}

std::function<void()> ComboBox::DesignRestorer() {
    // The entries are captured by value, so later additions or a Clear do not touch the saved
    // list. Style, entries, index and text go back together because Text() depends on all four.
    return [this, base = Control::DesignRestorer(), style = m_nStyle, items = m_aItems, index = m_nListIndex, text = m_sText] {
        base();
        m_nStyle = style;
        m_aItems = items;
        m_nListIndex = index;
        m_sText = text;
    };
}

} // namespace kx::forms
