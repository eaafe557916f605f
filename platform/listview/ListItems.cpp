/*
 * Keeps the rows in a vector that shares ownership of them and gives their order, beside a map
 * from key to raw row pointer for lookup. Both must change together, since a map entry is valid
 * only while the vector holds its row. Rows point back to this collection and report their edits
 * through Changed, which turns the row into a position for ListChangeRecorder. With no list
 * attached, as in a saved copy, nothing is reported.
 */
#include <kolvex/listview/ListItems.h>

#include <algorithm>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/listview/internal/ListChangeRecorder.h>

namespace kx::listview {

// Rows can outlive the collection through other shared pointers, so their back pointers are cut
// here.
ListItems::~ListItems() {
    for (const auto& i : m_aItems) {
        i->m_pOwner = nullptr;
    }
}

std::shared_ptr<ListItem> ListItems::Add(const std::string& p_sKey, std::string p_sText) {
    // The key is tested before anything is stored, so a refused Add leaves the collection as it
    // was. Rows without a key are not entered in the map, and any number of them may exist.
    if (!p_sKey.empty() && m_mByKey.contains(p_sKey)) {
        RaiseRunTime(rteKeyNotUnique);
    }
    auto item = std::make_shared<ListItem>();
    item->m_pOwner = this;
    item->m_sKey = p_sKey;
    item->m_sText = std::move(p_sText);
    m_aItems.push_back(item);
    if (!p_sKey.empty()) {
        m_mByKey.emplace(p_sKey, item.get());
    }
    // The row must already be in the vector, because Changed searches there for its position.
    Changed(item.get());
    return item;
}

void ListItems::Clear() {
    for (const auto& i : m_aItems) {
        i->m_pOwner = nullptr;
    }
    m_aItems.clear();
    m_mByKey.clear();
    if (m_pList != nullptr) {
        ListChangeRecorder::ItemsReplaced(*m_pList);
    }
}

std::shared_ptr<ListItem> ListItems::Item(int32_t p_nIndex) const {
    if (p_nIndex < 1 || p_nIndex > Count()) {
        RaiseRunTime(rteSubscript);
    }
    return m_aItems[static_cast<size_t>(p_nIndex - 1)];
}

std::shared_ptr<ListItem> ListItems::Item(const Variant& p_vIndexKey) const {
    // A string is always taken as a key, even one made of digits; other values are converted to a
    // position.
    if (!p_vIndexKey.IsString()) {
        return Item(p_vIndexKey.ToLong());
    }
    auto it = m_mByKey.find(p_vIndexKey.ToString());
    if (it == m_mByKey.end()) {
        RaiseRunTime(35601, "Element not found");
    }
    return std::static_pointer_cast<ListItem>(it->second->shared_from_this());
}

std::shared_ptr<Enumerator> ListItems::NewEnum() const {
    // A snapshot: items added during the walk are not visited.
    return Enumerator::Over(m_aItems);
}

std::shared_ptr<ListItem> ListItems::Selected() const {
    for (const auto& i : m_aItems) {
        if (i->m_bSelected != 0) {
            return i;
        }
    }
    return {};
}

void ListItems::Rekey(ListItem& p_oItem, std::string p_sKey) {
    if (p_sKey == p_oItem.m_sKey) {
        return;
    }
    // The map ignores case, so changing "Row" to "row" finds this same item. That is not a
    // duplicate and is let through.
    if (!p_sKey.empty()) {
        auto it = m_mByKey.find(p_sKey);
        if (it != m_mByKey.end() && it->second != &p_oItem) {
            RaiseRunTime(rteKeyNotUnique);
        }
    }
    // The old entry is erased while m_sKey still holds the old key. Erasing it before the insert
    // also lets a change of case alone store the new spelling.
    if (!p_oItem.m_sKey.empty()) {
        m_mByKey.erase(p_oItem.m_sKey);
    }
    p_oItem.m_sKey = std::move(p_sKey);
    if (!p_oItem.m_sKey.empty()) {
        m_mByKey.emplace(p_oItem.m_sKey, &p_oItem);
    }
    Changed(&p_oItem);
}

void ListItems::Select(ListItem& p_oItem, bool p_bSelect) {
    // Selecting clears every row first, which keeps at most one selected. Deselecting touches this
    // row only and leaves another row's selection alone.
    if (p_bSelect) {
        for (const auto& i : m_aItems) {
            i->m_bSelected = vbFalse;
        }
    }
    p_oItem.m_bSelected = ToVBool(p_bSelect);
    if (m_pList != nullptr) {
        ListChangeRecorder::SelectionChanged(*m_pList);
    }
}

int32_t ListItems::IndexOf(const ListItem* p_pItem) const {
    auto it = std::find_if(m_aItems.begin(), m_aItems.end(),
                           [p_pItem](const auto& i) { return i.get() == p_pItem; });
    // The distance from the start counts from 0, so the third row gives 2 + 1 = 3.
    return static_cast<int32_t>(it - m_aItems.begin() + 1);
}

int32_t ListItems::HeaderCount() const {
    return m_pList != nullptr ? m_pList->ColumnHeaders()->Count() : 0;
}

void ListItems::Changed(const ListItem* p_pItem) {
    if (m_pList == nullptr) {
        return;
    }
    // From the bottom: the row just added, or one near it, is the usual one.
    auto it = std::find_if(m_aItems.rbegin(), m_aItems.rend(), [p_pItem](const auto& i) { return i.get() == p_pItem; });
    // The distance to the reverse end is already the 1-based position: with 5 rows, a match on the
    // last gives 5 and on the first gives 1.
    ListChangeRecorder::ItemChanged(*m_pList, static_cast<int32_t>(m_aItems.rend() - it));
}

const MemberTable& ListItems::Members() const {
    using B = Bind<ListItems>;
    static const MemberTable table{
        // Add([Index], [Key], [Text]): rows are appended; an index other than Count + 1 is refused.
        B::Method("Add",
                  [](ListItems& self, Args a) -> Variant {
                      if (a.size() > 5) {
                          RaiseRunTime(rteWrongArguments);
                      }
                      // An argument left out at the end and one passed as Empty both count as not
                      // given.
                      auto arg = [&a](size_t i) { return i < a.size() && !a[i].IsEmpty() ? &a[i] : nullptr; };
                      // With 4 rows, an explicit index has to be 5.
                      if (arg(0) && arg(0)->ToLong() != self.Count() + 1) {
                          RaiseRunTime(35600, "Index out of bounds");
                      }
                      return Variant(self.Add(arg(1) ? arg(1)->ToString() : std::string(),
                                              arg(2) ? arg(2)->ToString() : std::string()));
                  }),
        B::Get("Count", &ListItems::Count),
        B::Method("Item",
                  [](ListItems& self, Args a) -> Variant {
                      detail::ExpectArgs(a, 1);
                      return Variant(self.Item(a[0]));
                  }),
        B::Method("NewEnum", [](ListItems& self) { return self.NewEnum(); }).Hidden(),
    };
    return table;
}

void ListItems::Assign(const ListItems& p_oFrom) {
    // Without this test, assigning the collection to itself would clear the rows it is about to
    // copy.
    if (&p_oFrom == this) {
        return;
    }
    for (const auto& i : m_aItems) {
        i->m_pOwner = nullptr;
    }
    m_aItems.clear();
    m_mByKey.clear();
    for (const auto& from : p_oFrom.m_aItems) {
        // Each row is a new object owned by this collection, so later edits on either side do not
        // reach the other. Fields are copied directly, since the setters would report changes and
        // SetSubItems would raise when no list supplies headers.
        auto item = std::make_shared<ListItem>();
        item->m_pOwner = this;
        item->m_sText = from->m_sText;
        item->m_sKey = from->m_sKey;
        item->m_bChecked = from->m_bChecked;
        item->m_bSelected = from->m_bSelected;
        item->m_aSubItems = from->m_aSubItems;
        if (!item->m_sKey.empty()) {
            m_mByKey.emplace(item->m_sKey, item.get());
        }
        m_aItems.push_back(std::move(item));
    }
}

} // namespace kx::listview
