/*
 * Holds one column's settings, checks new values before storing them, and tells the owning
 * collection about each accepted write. The display position is not stored here: reading or
 * writing it goes to the collection, which keeps the order. A header may outlive its collection;
 * its other settings then still work silently, while the position raises an error.
 */
#include <kolvex/listview/ColumnHeader.h>

#include <cmath>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/listview/ColumnHeaders.h>

namespace kx::listview {

ColumnHeaders& ColumnHeader::Owner() const {
    if (m_pOwner == nullptr) {
        RaiseRunTime(rteObjectNotSet, "the column header's list view is gone");
    }
    return *m_pOwner;
}

void ColumnHeader::SetText(std::string p_s) {
    m_sText = std::move(p_s);
    if (m_pOwner != nullptr) {
        m_pOwner->Changed(this);
    }
}

void ColumnHeader::SetWidth(float p_f) {
    // The finite test is needed for NaN, which compares false with 0 and would pass the second
    // test. A refused width leaves the old one in place.
    if (!std::isfinite(p_f) || p_f < 0.0f) {
        RaiseRunTime(rteInvalidPropertyValue);
    }
    m_fWidth = p_f;
    if (m_pOwner != nullptr) {
        m_pOwner->Changed(this);
    }
}

int16_t ColumnHeader::Position() const {
    return Owner().PositionOf(this);
}

void ColumnHeader::SetPosition(int16_t p_n) {
    Owner().Move(this, p_n);
}

void ColumnHeader::SetIcon(Variant p_v) {
    m_vIcon = std::move(p_v);
    if (m_pOwner != nullptr) {
        m_pOwner->Changed(this);
    }
}

void ColumnHeader::SetAlignment(int16_t p_n) {
    // The enum runs from 0 to 2 without gaps, so two comparisons cover it; 3 raises and the old
    // alignment stays.
    if (p_n < lvwColumnLeft || p_n > lvwColumnCenter) {
        RaiseRunTime(rteInvalidPropertyValue);
    }
    m_nAlignment = p_n;
    if (m_pOwner != nullptr) {
        m_pOwner->Changed(this);
    }
}

const MemberTable& ColumnHeader::Members() const {
    using B = Bind<ColumnHeader>;
    static const MemberTable table{
        B::Get("Index", &ColumnHeader::Index),
        B::Get("Key", &ColumnHeader::Key),
        B::Prop("Text", &ColumnHeader::Text, &ColumnHeader::SetText),
        B::Prop("Width", &ColumnHeader::Width, &ColumnHeader::SetWidth),
        B::Prop("Position", &ColumnHeader::Position, &ColumnHeader::SetPosition),
        B::Prop("Icon", &ColumnHeader::Icon, &ColumnHeader::SetIcon),
        B::Prop("Alignment", &ColumnHeader::Alignment, &ColumnHeader::SetAlignment),
    };
    return table;
}

} // namespace kx::listview
