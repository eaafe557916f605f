#pragma once
// The rows of a list view, top to bottom, with keys unique among them (compared without
// regard to case).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <kolvex/automation/CaseFold.h>
#include <kolvex/automation/Enumerator.h>
#include <kolvex/automation/Object.h>
#include <kolvex/listview/ListItem.h>

#pragma GCC visibility push(default)

namespace kx::listview {

class ListView;

class ListItems : public Object {
public:
    explicit ListItems(ListView* p_pList) : m_pList(p_pList) {}
    ~ListItems() override;

    std::string TypeName() const override { return "ListItems"; }

    // Appends a row; a key in use raises 35602 "Key is not unique in collection".
    std::shared_ptr<ListItem> Add(const std::string& p_sKey, std::string p_sText);
    // Takes every row off; rows still held elsewhere belong to no list from then on.
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(m_aItems.size()); }
    // By position 1 to Count (else 9), or by key (none raises 35601).
    std::shared_ptr<ListItem> Item(int32_t p_nIndex) const;
    std::shared_ptr<ListItem> Item(const Variant& p_vIndexKey) const;
    std::shared_ptr<Enumerator> NewEnum() const;
    std::shared_ptr<ListItem> Selected() const;

    auto begin() const { return m_aItems.begin(); }
    // Quietly takes copies of the other's rows in place of its own, which are let go.
    void Assign(const ListItems& p_oFrom);
    auto end() const { return m_aItems.end(); }

protected:
    const MemberTable& Members() const override;

private:
    friend class ListItem;
    void Rekey(ListItem& p_oItem, std::string p_sKey);
    void Select(ListItem& p_oItem, bool p_bSelect);
    int32_t IndexOf(const ListItem* p_pItem) const;
    int32_t HeaderCount() const;
    void Changed(const ListItem* p_pItem); // added, or its text, key, check or sub-items

    ListView* m_pList;
    std::vector<std::shared_ptr<ListItem>> m_aItems;
    std::unordered_map<std::string, ListItem*, text::NoCaseHash, text::NoCaseEqual> m_mByKey;
};

} // namespace kx::listview

#pragma GCC visibility pop
