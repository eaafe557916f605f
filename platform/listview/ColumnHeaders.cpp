/*
 * Keeps a list view's columns in two vectors: one owns the headers in number order, the other
 * points at the same headers in display order. Add and Assign must keep both holding the same set,
 * with a header's number equal to its place in the first vector plus one. Moving a header touches
 * only the display order. Additions, moves and setting changes are reported to the list through
 * ListChangeRecorder, if there is a list.
 */
#include <kolvex/listview/ColumnHeaders.h>

#include <algorithm>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/CaseFold.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/listview/internal/ListChangeRecorder.h>

namespace kx::listview {

// Program code may still hold a header after the collection is gone. Clearing the back pointer
// keeps that header from calling into a destroyed owner.
ColumnHeaders::~ColumnHeaders() {
    for (const auto& h : m_aHeaders) {
        h->m_pOwner = nullptr;
    }
}

std::shared_ptr<ColumnHeader> ColumnHeaders::Add(int32_t p_nIndex, std::string p_sKey, std::string p_sText,
                                                 float p_fWidth, int16_t p_nAlignment) {
    if (p_nIndex < 0 || p_nIndex > Count() + 1) {
        RaiseRunTime(35600, "Index out of bounds");
    }
    auto h = std::make_shared<ColumnHeader>();
    h->m_sKey = std::move(p_sKey);
    h->m_sText = std::move(p_sText);
    if (p_fWidth >= 0.0f) {
        // The owner is not set yet, so these setters check their values without reporting a
        // change. If one raises, the new header is dropped and the collection is untouched.
        h->SetWidth(p_fWidth);
    }
    h->SetAlignment(p_nAlignment);
    h->m_pOwner = this;
    if (p_nIndex == 0 || p_nIndex == Count() + 1) {
        m_aHeaders.push_back(h);
        m_aOrder.push_back(h.get());
    } else {
        // Inserted: it takes that number and that display slot; the others move on.
        size_t at = static_cast<size_t>(p_nIndex - 1);
        ColumnHeader* before = m_aHeaders[at].get();
        // The display slot is that of the header now holding the number, not the number itself.
        // With headers A, B, C shown as C, A, B, inserting X at 2 finds B: the display becomes C,
        // A, X, B and the numbering A, X, B, C. This header must be looked up before the insertion
        // below shifts it.
        m_aOrder.insert(std::find(m_aOrder.begin(), m_aOrder.end(), before), h.get());
        m_aHeaders.insert(m_aHeaders.begin() + static_cast<std::ptrdiff_t>(at), h);
    }
    // Renumbering closes the gap between place and number that an insertion leaves; Item and
    // Assign rely on the two agreeing.
    for (size_t i = 0; i < m_aHeaders.size(); ++i) {
        m_aHeaders[i]->m_nIndex = static_cast<int32_t>(i + 1);
    }
    Changed();
    return h;
}

std::shared_ptr<ColumnHeader> ColumnHeaders::Item(int32_t p_nIndex) const {
    if (p_nIndex < 1 || p_nIndex > Count()) {
        RaiseRunTime(rteSubscript);
    }
    return m_aHeaders[static_cast<size_t>(p_nIndex - 1)];
}

std::shared_ptr<ColumnHeader> ColumnHeaders::Item(const Variant& p_vIndexKey) const {
    // A string is taken as a key even if it looks like a number, so "2" searches for the key 2 and
    // not for the second header.
    if (!p_vIndexKey.IsString()) {
        return Item(p_vIndexKey.ToLong());
    }
    for (const auto& h : m_aHeaders) {
        // Headers without a key are passed over, so an empty search string finds nothing. Add
        // accepts duplicate keys, and the lowest-numbered header wins here.
        if (!h->Key().empty() && text::EqualsNoCase(h->Key(), p_vIndexKey.ToString())) {
            return h;
        }
    }
    RaiseRunTime(35601, "Element not found");
}

std::shared_ptr<Enumerator> ColumnHeaders::NewEnum() const {
    // A snapshot: items added during the walk are not visited.
    return Enumerator::Over(m_aHeaders);
}

std::vector<std::shared_ptr<ColumnHeader>> ColumnHeaders::InDisplayOrder() const {
    std::vector<std::shared_ptr<ColumnHeader>> out;
    out.reserve(m_aOrder.size());
    for (ColumnHeader* h : m_aOrder) {
        // The order vector holds plain pointers, so shared ownership is taken from the header
        // itself. That works because m_aHeaders keeps each of them alive.
        out.push_back(std::static_pointer_cast<ColumnHeader>(h->shared_from_this()));
    }
    return out;
}

int16_t ColumnHeaders::PositionOf(const ColumnHeader* p_pHeader) const {
    auto it = std::find(m_aOrder.begin(), m_aOrder.end(), p_pHeader);
    return static_cast<int16_t>(it - m_aOrder.begin() + 1);
}

void ColumnHeaders::Move(ColumnHeader* p_pHeader, int16_t p_nPosition) {
    if (p_nPosition < 1 || p_nPosition > Count()) {
        RaiseRunTime(rteInvalidPropertyValue);
    }
    auto it = std::find(m_aOrder.begin(), m_aOrder.end(), p_pHeader);
    m_aOrder.erase(it);
    // The slot counts in the order after the removal: moving A to 3 in A, B, C, D leaves B, C, D
    // and inserts at offset 2, giving B, C, A, D. For the last slot the offset equals the
    // shortened size, which appends.
    m_aOrder.insert(m_aOrder.begin() + (p_nPosition - 1), p_pHeader);
    if (m_pList != nullptr) {
        ListChangeRecorder::HeaderMoved(*m_pList, p_pHeader->Index());
    }
}

void ColumnHeaders::Changed() {
    if (m_pList != nullptr) {
        ListChangeRecorder::HeadersChanged(*m_pList);
    }
}

void ColumnHeaders::Changed(const ColumnHeader* p_pHeader) {
    if (m_pList != nullptr) {
        ListChangeRecorder::HeaderChanged(*m_pList, p_pHeader->Index());
    }
}

const MemberTable& ColumnHeaders::Members() const {
    using B = Bind<ColumnHeaders>;
    static const MemberTable table{
        B::Method("Add",
                  [](ColumnHeaders& self, Args a) -> Variant {
                      if (a.size() > 6) {
                          RaiseRunTime(rteWrongArguments);
                      }
                      // An argument left out and one passed as Empty both give null here, and so
                      // the default. For the width that is -1, which makes Add keep the header's
                      // initial 1440 twips.
                      auto arg = [&a](size_t i) { return i < a.size() && !a[i].IsEmpty() ? &a[i] : nullptr; };
                      int32_t index = arg(0) ? arg(0)->ToLong() : 0;
                      std::string key = arg(1) ? arg(1)->ToString() : std::string();
                      std::string text = arg(2) ? arg(2)->ToString() : std::string();
                      float width = arg(3) ? arg(3)->ToSingle() : -1.0f;
                      int16_t align = arg(4) ? arg(4)->ToInteger() : int16_t{lvwColumnLeft};
                      auto h = self.Add(index, key, text, width, align);
                      if (arg(5)) {
                          // The header already has its owner by now, so the icon is reported as a
                          // change of its own after the addition.
                          h->SetIcon(*arg(5));
                      }
                      return Variant(h);
                  }),
        B::Get("Count", &ColumnHeaders::Count),
        B::Method("Item",
                  [](ColumnHeaders& self, Args a) -> Variant {
                      detail::ExpectArgs(a, 1);
                      return Variant(self.Item(a[0]));
                  }),
        B::Method("NewEnum", [](ColumnHeaders& self) { return self.NewEnum(); }).Hidden(),
    };
    return table;
}

// Nothing is reported to the list. The self check matters because clearing the own headers would
// otherwise empty the source as well.
void ColumnHeaders::Assign(const ColumnHeaders& p_oFrom) {
    if (&p_oFrom == this) {
        return;
    }
    for (const auto& h : m_aHeaders) {
        h->m_pOwner = nullptr;
    }
    m_aHeaders.clear();
    m_aOrder.clear();
    for (const auto& from : p_oFrom.m_aHeaders) {
        auto h = std::make_shared<ColumnHeader>();
        h->m_pOwner = this;
        h->m_nIndex = from->m_nIndex;
        h->m_sKey = from->m_sKey;
        h->m_sText = from->m_sText;
        h->m_fWidth = from->m_fWidth;
        h->m_vIcon = from->m_vIcon;
        h->m_nAlignment = from->m_nAlignment;
        m_aHeaders.push_back(std::move(h));
    }
    for (const ColumnHeader* from : p_oFrom.m_aOrder) {
        // The source's pointers must not be copied, as they lead to its own headers; the number
        // finds the matching copy instead. A source shown as 3, 1, 2 takes the copies at offsets
        // 2, 0, 1.
        m_aOrder.push_back(m_aHeaders[static_cast<size_t>(from->m_nIndex - 1)].get());
    }
}

} // namespace kx::listview
