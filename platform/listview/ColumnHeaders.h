#pragma once
// The column headers of a list view: numbered from 1 in creation order, with the display
// order kept apart. The list's header user actions and the program's writes land here.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <kolvex/automation/Enumerator.h>
#include <kolvex/automation/Object.h>
#include <kolvex/listview/ColumnHeader.h>

#pragma GCC visibility push(default)

namespace kx::listview {

class ListView;

class ColumnHeaders : public Object {
public:
    explicit ColumnHeaders(ListView* p_pList) : m_pList(p_pList) {}
    ~ColumnHeaders() override;

    std::string TypeName() const override { return "ColumnHeaders"; }

    // Adds a header; an index of 0 appends it, 1 to N inserts it there (later headers'
    // numbers and places shift by one). A width below 0 means the default width.
    std::shared_ptr<ColumnHeader> Add(int32_t p_nIndex = 0, std::string p_sKey = {}, std::string p_sText = {},
                                      float p_fWidth = -1.0f, int16_t p_nAlignment = lvwColumnLeft);
    int32_t Count() const { return static_cast<int32_t>(m_aHeaders.size()); }
    // By number 1 to N (else 9), or by key (the first with that key; none raises 35601).
    std::shared_ptr<ColumnHeader> Item(int32_t p_nIndex) const;
    std::shared_ptr<ColumnHeader> Item(const Variant& p_vIndexKey) const;
    std::shared_ptr<Enumerator> NewEnum() const;

    // Headers by display position, leftmost first.
    std::vector<std::shared_ptr<ColumnHeader>> InDisplayOrder() const;

    // Creation order, for range-for.
    auto begin() const { return m_aHeaders.begin(); }
    // Quietly takes copies of the other's headers in place of its own, which are let go.
    void Assign(const ColumnHeaders& p_oFrom);
    auto end() const { return m_aHeaders.end(); }

protected:
    const MemberTable& Members() const override;

private:
    friend class ColumnHeader;
    int16_t PositionOf(const ColumnHeader* p_pHeader) const;
    void Move(ColumnHeader* p_pHeader, int16_t p_nPosition);
    void Changed();                                // all of them (added)
    void Changed(const ColumnHeader* p_pHeader);   // its text, width, icon or alignment

    ListView* m_pList;
    std::vector<std::shared_ptr<ColumnHeader>> m_aHeaders; // creation order
    std::vector<ColumnHeader*> m_aOrder;                   // display order
};

} // namespace kx::listview

#pragma GCC visibility pop
