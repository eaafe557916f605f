/*
 * Keeps member entries in a list and finds them by case-folded name through an index of list
 * positions, which both constructors build last.
 */
#include <kolvex/automation/MemberTable.h>

#include <kolvex/automation/CaseFold.h>

namespace kx {

MemberTable::MemberTable(std::initializer_list<MemberEntry> p_aEntries) : m_aEntries(p_aEntries) { Index(); }

MemberTable::MemberTable(const MemberTable& p_oBase, std::initializer_list<MemberEntry> p_aEntries)
    : m_aEntries(p_oBase.m_aEntries) {
    // Own entries go behind the base's so that Index meets them later; a replaced base entry stays
    // listed, but Find no longer reaches it.
    m_aEntries.insert(m_aEntries.end(), p_aEntries.begin(), p_aEntries.end());
    Index();
}

void MemberTable::Index() {
    m_mByFoldedName.clear();
    for (size_t i = 0; i < m_aEntries.size(); ++i) {
        // A later entry of the same name (the class's own) wins over the base's.
        m_mByFoldedName[text::FoldCase(m_aEntries[i].sName)] = i;
    }
}

const MemberEntry* MemberTable::Find(std::string_view p_sName) const {
    auto it = m_mByFoldedName.find(text::FoldCase(p_sName));
    return it == m_mByFoldedName.end() ? nullptr : &m_aEntries[it->second];
}

} // namespace kx
