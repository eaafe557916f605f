/*
 * Stores columns in insertion order and finds them again by position or by folded key. Append puts
 * the folded key at the end of one shared string, probes the slot table for a duplicate and only
 * then records the column; Item probes the same table to answer a text. The table holds column
 * numbers rather than pointers, so Rehash can rebuild it from the folded keys alone. A key counts
 * as it stood when added: a later SetKey on the column changes neither how it is found nor what it
 * blocks.
 */
#include "model/LColumns.h"

#include <algorithm>
#include <functional>
#include <limits>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/CaseFold.h>

namespace kolvex {

namespace {
size_t HashOf(std::string_view p_sFolded) {
    return std::hash<std::string_view>{}(p_sFolded);
}
} // namespace

std::shared_ptr<LColumn> LColumns::Add(std::shared_ptr<LColumn>& p_oCol) {
    try {
        if (!p_oCol) {
            kx::RaiseRunTime(kx::rteObjectNotSet);
        }
        // Append takes its own copy of the pointer, so p_oCol still holds the column afterwards
        // and can be returned.
        if (!Append(p_oCol)) {
            return {};
        }
        return p_oCol;
    } catch (const std::exception&) {
        // A std::exception ends as the same empty result as a taken key, so the caller cannot tell
        // the two apart.
        return {};
    }
}

bool LColumns::Append(std::shared_ptr<LColumn> p_oCol) {
    if (!p_oCol) {
        kx::RaiseRunTime(kx::rteObjectNotSet);
    }
    // Grown before the slot is looked up, since a rehash moves slots. At least half the table
    // stays free, which is what ends the probing in SlotOf. With 16 slots the ninth column finds
    // 16 < 18, asks for 36 and gets 64.
    if (m_aSlots.size() < 2 * (m_aColumns.size() + 1)) {
        Rehash(std::max<size_t>(16, 4 * (m_aColumns.size() + 1)));
    }
    // The key is folded straight onto the index's string, and taken off again when refused.
    const size_t before = m_sFoldedKeys.size();
    try {
        kx::text::AppendFolded(p_oCol->Key(), m_sFoldedKeys);
        const std::string_view folded = std::string_view(m_sFoldedKeys).substr(before);
        if (m_sFoldedKeys.size() >= std::numeric_limits<uint32_t>::max()) {
            kx::RaiseRunTime(kx::rteOverflow); // the index counts in 32 bits
        }
        // A keyless column takes no slot: any number of them are stored, none found by key.
        const size_t slot = folded.empty() ? 0 : SlotOf(folded, HashOf(folded));
        // For a keyless column slot is only a placeholder 0, so both uses of it are guarded by the
        // empty test.
        if (!folded.empty() && m_aSlots[slot] != 0) {
            m_sFoldedKeys.resize(before);
            return false;
        }
        m_aKeyEnds.push_back(static_cast<uint32_t>(m_sFoldedKeys.size()));
        m_aColumns.push_back(std::move(p_oCol));
        if (!folded.empty()) {
            m_aSlots[slot] = static_cast<uint32_t>(m_aColumns.size());
        }
    } catch (...) {
        // Either push_back can fail after the key was appended. Cutting the string and the ends
        // back to the stored columns keeps the three in step; the slot is written last, so it
        // needs no undoing.
        m_sFoldedKeys.resize(before);
        m_aKeyEnds.resize(m_aColumns.size());
        throw;
    }
    return true;
}

// Needs a table that is not empty and has a free slot. The mask stands in for a modulo because the
// size is a power of two: with 16 slots, the step after slot 15 is slot 0. Whole keys are
// compared, so keys with equal hashes stay apart.
size_t LColumns::SlotOf(std::string_view p_sFolded, size_t p_nHash) const {
    const size_t mask = m_aSlots.size() - 1;
    size_t at = p_nHash & mask;
    while (m_aSlots[at] != 0 && FoldedKey(m_aSlots[at] - 1) != p_sFolded) {
        at = (at + 1) & mask;
    }
    return at;
}

void LColumns::Rehash(size_t p_nSlots) {
    size_t slots = 16;
    while (slots < p_nSlots) {
        slots *= 2;
    }
    // Built aside and moved in at the end, so a failed allocation leaves the old table in use. The
    // stored keys are known to differ, so the first free slot will do without comparing.
    std::vector<uint32_t> table(slots, 0);
    for (size_t i = 0; i < m_aKeyEnds.size(); ++i) {
        if (FoldedKey(i).empty()) {
            continue;
        }
        size_t at = HashOf(FoldedKey(i)) & (slots - 1);
        while (table[at] != 0) {
            at = (at + 1) & (slots - 1);
        }
        table[at] = static_cast<uint32_t>(i + 1);
    }
    m_aSlots = std::move(table);
}

// Ends of 4, 4 and 9 give column 0 the bytes 0 to 3, column 1 an empty key and column 2 the five
// bytes from 4. The view is valid only until the string next changes.
std::string_view LColumns::FoldedKey(size_t p_nColumn) const {
    const size_t start = p_nColumn == 0 ? 0 : m_aKeyEnds[p_nColumn - 1];
    return std::string_view(m_sFoldedKeys).substr(start, m_aKeyEnds[p_nColumn] - start);
}

void LColumns::Reserve(size_t p_nColumns) {
    m_aColumns.reserve(p_nColumns);
    m_aKeyEnds.reserve(p_nColumns);
    // Eight bytes a key is an estimate; longer keys merely make the string grow.
    m_sFoldedKeys.reserve(p_nColumns * 8);
    if (m_aSlots.size() < 2 * p_nColumns) {
        Rehash(4 * p_nColumns);
    }
}

std::shared_ptr<LColumn> LColumns::Item(kx::Variant& p_vIndexKey) const {
    if (p_vIndexKey.IsString()) {
        const std::string folded = kx::text::FoldCase(p_vIndexKey.ToString());
        // Before the first column there is no table to probe, so SlotOf must not be called.
        const size_t slot = m_aSlots.empty() || folded.empty() ? 0 : SlotOf(folded, HashOf(folded));
        if (m_aSlots.empty() || folded.empty() || m_aSlots[slot] == 0) {
            kx::RaiseRunTime(kx::rteInvalidCall);
        }
        return m_aColumns[m_aSlots[slot] - 1];
    }
    // Only non-text values get here: the text "3" is looked up as a key, not as a position.
    int32_t position = p_vIndexKey.ToLong();
    if (position < 1 || position > Count()) {
        kx::RaiseRunTime(kx::rteSubscript);
    }
    return m_aColumns[static_cast<size_t>(position - 1)];
}

std::shared_ptr<kx::Enumerator> LColumns::NewEnum() const {
    // The enumerator shares ownership, so the collection outlives its other holders while being
    // walked. The collection must itself be held by a shared_ptr.
    auto self = std::static_pointer_cast<const LColumns>(shared_from_this());
    auto at = std::make_shared<size_t>(0);
    return std::make_shared<kx::Enumerator>([self, at]() -> std::optional<kx::Variant> {
        // The size is read again at each step, so columns added during the walk are reached too.
        if (*at >= self->m_aColumns.size()) {
            return std::nullopt;
        }
        return kx::Variant(self->m_aColumns[(*at)++]);
    });
}

const kx::MemberTable& LColumns::ClassMembers() {
    using B = kx::Bind<LColumns>;
    static const kx::MemberTable table{
        B::Method("Add",
                  [](LColumns& self, kx::Args a) -> kx::Variant {
                      kx::detail::ExpectArgs(a, 1);
                      std::shared_ptr<LColumn> col;
                      try {
                          col = a[0].ToObjectOf<LColumn>();
                      } catch (const kx::AutomationError&) {
                          return kx::Variant(nullptr); // a refusal reaches no caller
                      }
                      std::shared_ptr<LColumn> added = self.Add(col);
                      a[0] = kx::Variant(col);
                      return kx::Variant(added);
                  })
            .Params("(p_oCol As LColumn) As LColumn"),
        B::Get("Count", &LColumns::Count).Params(" As Long"),
        B::Method("Item",
                  [](LColumns& self, kx::Args a) -> kx::Variant {
                      kx::detail::ExpectArgs(a, 1);
                      return kx::Variant(self.Item(a[0]));
                  })
            .Params("(vntIndexKey As Variant) As LColumn"),
        B::Method("NewEnum", [](LColumns& self) { return self.NewEnum(); }).Hidden(),
    };
    return table;
}

} // namespace kolvex
