#pragma once
// The column model of one list view: LColumn references in insertion order, keyed by each
// column's Key at the moment it was added, keys compared without regard to case. An empty
// key is no key: any number of keyless columns are stored, reached by position and
// enumeration only. Columns are never removed; a fresh model is a fresh collection.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/LColumn.h"
#include <kolvex/automation/Enumerator.h>
#include <kolvex/automation/Object.h>

namespace kolvex {

class LColumns : public kx::Object {
public:
    std::string TypeName() const override { return "LColumns"; }

    // Stores the column under its current key and returns it; a refused column (its
    // non-empty key is taken) is not stored and none is returned, without error.
    std::shared_ptr<LColumn> Add(std::shared_ptr<LColumn>& p_oCol);
    // Add for a column nobody else holds yet, moved in: false when its key is taken (the
    // column is then let go). For the loader, which builds many.
    bool Append(std::shared_ptr<LColumn> p_oCol);
    // Room for this many columns, so that adding them moves nothing.
    void Reserve(size_t p_nColumns);
    int32_t Count() const { return static_cast<int32_t>(m_aColumns.size()); }
    // A number selects by 1-based position (9 outside 1 to Count), a text by key (5 when
    // not stored, and for the empty text).
    std::shared_ptr<LColumn> Item(kx::Variant& p_vIndexKey) const;
    std::shared_ptr<kx::Enumerator> NewEnum() const;

    // Enumeration in insertion order, for range-for; columns added meanwhile are visited too.
    class Iterator;
    struct Sentinel {};
    Iterator begin() const;
    Sentinel end() const { return {}; }

    // The member table, also for the library's type description.
    static const kx::MemberTable& ClassMembers();

protected:
    const kx::MemberTable& Members() const override { return ClassMembers(); }

private:
    // The slot of a folded key in m_aSlots: the one holding it, or the free one it would take.
    size_t SlotOf(std::string_view p_sFolded, size_t p_nHash) const;
    void Rehash(size_t p_nSlots);

    std::string_view FoldedKey(size_t p_nColumn) const;

    std::vector<std::shared_ptr<LColumn>> m_aColumns;
    // The key index, flat so that many columns cost no allocation each: every column's key
    // as it was added, folded, one after another in one string (column i's ends at
    // m_aKeyEnds[i]), and an open-addressing table (linear probing, a power of two, at most
    // half full) of column numbers plus one, 0 marking a free slot.
    std::string m_sFoldedKeys;
    std::vector<uint32_t> m_aKeyEnds;
    std::vector<uint32_t> m_aSlots;
};

class LColumns::Iterator {
public:
    using value_type = std::shared_ptr<LColumn>;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Iterator(const std::vector<std::shared_ptr<LColumn>>* p_pColumns, size_t p_nAt)
        : m_pColumns(p_pColumns), m_nAt(p_nAt) {}
    const std::shared_ptr<LColumn>& operator*() const { return (*m_pColumns)[m_nAt]; }
    Iterator& operator++() {
        ++m_nAt;
        return *this;
    }
    Iterator operator++(int) {
        Iterator before = *this;
        ++m_nAt;
        return before;
    }
    friend bool operator==(const Iterator& p_it, Sentinel) { return p_it.m_nAt >= p_it.m_pColumns->size(); }

private:
    const std::vector<std::shared_ptr<LColumn>>* m_pColumns = nullptr;
    size_t m_nAt = 0;
};

inline LColumns::Iterator LColumns::begin() const {
    return {&m_aColumns, 0};
}

} // namespace kolvex
