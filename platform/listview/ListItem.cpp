/*
 * Holds one row's own data and passes whatever concerns the whole list to the owning ListItems:
 * key uniqueness, the single selection, the position and the header count. The owner pointer
 * becomes null when the row leaves its list. From then on text and check writes still work
 * silently, while calls that need the owner raise an error.
 */
#include <kolvex/listview/ListItem.h>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/listview/ListItems.h>

namespace kx::listview {

ListItems& ListItem::Owner() const {
    if (m_pOwner == nullptr) {
        RaiseRunTime(rteObjectNotSet, "the list item's list view is gone");
    }
    return *m_pOwner;
}

void ListItem::SetText(std::string p_s) {
    m_sText = std::move(p_s);
    if (m_pOwner != nullptr) {
        m_pOwner->Changed(this);
    }
}

void ListItem::SetKey(std::string p_s) {
    // The owner does the write because its key map has to change together with the row's key.
    Owner().Rekey(*this, std::move(p_s));
}

void ListItem::SetChecked(VBool p_b) {
    m_bChecked = ToVBool(p_b != 0);
    if (m_pOwner != nullptr) {
        m_pOwner->Changed(this);
    }
}

void ListItem::SetSelected(VBool p_b) {
    Owner().Select(*this, p_b != 0);
}

int32_t ListItem::Index() const {
    return Owner().IndexOf(this);
}

void ListItem::CheckSubItem(int32_t p_nIndex) const {
    // Column 1 shows the row's own text, so with 3 headers the valid indexes are 1 and 2. A row
    // whose owner has no list sees 0 headers, and every index raises.
    if (p_nIndex < 1 || p_nIndex >= Owner().HeaderCount()) {
        RaiseRunTime(rteInvalidPropertyValue);
    }
}

std::string ListItem::SubItems(int32_t p_nIndex) const {
    CheckSubItem(p_nIndex);
    auto i = static_cast<size_t>(p_nIndex - 1);
    // The vector grows only on writes, so a valid column not yet written reads as empty text.
    return i < m_aSubItems.size() ? m_aSubItems[i] : std::string();
}

void ListItem::SetSubItems(int32_t p_nIndex, std::string p_s) {
    CheckSubItem(p_nIndex);
    auto i = static_cast<size_t>(p_nIndex - 1);
    if (m_aSubItems.size() <= i) {
        m_aSubItems.resize(i + 1);
    }
    m_aSubItems[i] = std::move(p_s);
    // No null test is needed here: CheckSubItem has already gone through Owner(), which raises for
    // a row without a list.
    m_pOwner->Changed(this);
}

const MemberTable& ListItem::Members() const {
    using B = Bind<ListItem>;
    static const MemberTable table{
        B::Prop("Text", &ListItem::Text, &ListItem::SetText),
        B::Prop("Key", &ListItem::Key, &ListItem::SetKey),
        B::BoolProp("Checked", &ListItem::Checked, &ListItem::SetChecked),
        B::BoolProp("Selected", &ListItem::Selected, &ListItem::SetSelected),
        B::Get("Index", &ListItem::Index),
        B::Raw(
            "SubItems",
            [](Object& o, Args a) -> Variant {
                detail::ExpectArgs(a, 1);
                return static_cast<ListItem&>(o).SubItems(a[0].ToLong());
            },
            [](Object& o, Args a) -> Variant {
                detail::ExpectArgs(a, 2);
                static_cast<ListItem&>(o).SetSubItems(a[0].ToLong(), a[1].ToString());
                return {};
            }),
    };
    return table;
}

} // namespace kx::listview
