#pragma once
// The column model of one list view: LColumn references in insertion order, keyed by each
// column's Key at the moment it was added, keys compared without regard to case. Columns
// are never removed; a fresh model is a fresh collection.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/LColumn.h"
#include "platform/automation/Enumerator.h"
#include "platform/automation/Object.h"

namespace kolvex {

class LColumns : public kx::Object {
public:
    std::string TypeName() const override { return "LColumns"; }

    // Stores the column under its current key and returns it; a refused column (its key
    // is taken) is not stored and none is returned, without error.
    std::shared_ptr<LColumn> Add(std::shared_ptr<LColumn>& p_oCol);
    // Room for this many columns, so that adding them moves nothing.
    void Reserve(size_t p_nColumns);
    int32_t Count() const { return static_cast<int32_t>(m_aColumns.size()); }
    // A number selects by 1-based position (9 outside 1 to Count), a text by key (5 when
    // not stored).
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
    std::vector<std::shared_ptr<LColumn>> m_aColumns;
    std::unordered_map<std::string, size_t> m_mByFoldedKey;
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
