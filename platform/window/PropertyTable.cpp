#include <kolvex/window/internal/PropertyTable.h>

#include <utility>

namespace kx::window {

bool PropertyTable::EqualNoCase(std::string_view p_a, std::string_view p_b) {
    if (p_a.size() != p_b.size()) {
        return false;
    }
    auto lower = [](char p_c) { return p_c >= 'A' && p_c <= 'Z' ? static_cast<char>(p_c - 'A' + 'a') : p_c; };
    for (size_t i = 0; i < p_a.size(); ++i) {
        if (lower(p_a[i]) != lower(p_b[i])) {
            return false;
        }
    }
    return true;
}

intptr_t PropertyTable::GetSpeltOtherwise(std::string_view p_sName) const {
    return Get(p_sName);
}

void PropertyTable::Set(std::string_view p_sName, intptr_t p_nValue) {
    // At most half full, so a probe always ends at an empty place.
    if ((m_nSize + 1) * 2 > m_aEntries.size()) {
        Grow();
    }
    const Key key = MakeKey(p_sName);
    Entry& e = m_aEntries[Probe(key)];
    if (e.nHash == 0) {
        e.nHash = key.nHash;
        e.w0 = key.w0;
        e.w1 = key.w1 == kLongKey ? kLongEntry : key.w1;
        e.sName.assign(p_sName);
        ++m_nSize;
    }
    e.nValue = p_nValue;
}

intptr_t PropertyTable::Remove(std::string_view p_sName) {
    if (m_nSize == 0) {
        return 0;
    }
    size_t hole = Probe(MakeKey(p_sName));
    if (m_aEntries[hole].nHash == 0) {
        return 0;
    }
    const intptr_t value = m_aEntries[hole].nValue;
    // Backward-shift deletion: move up every later entry of the run whose home place is at
    // or before the hole, so no probe meets an empty place too early.
    for (size_t i = (hole + 1) & m_nMask; m_aEntries[i].nHash != 0; i = (i + 1) & m_nMask) {
        const size_t home = m_aEntries[i].nHash & m_nMask;
        if (((i - home) & m_nMask) >= ((i - hole) & m_nMask)) {
            m_aEntries[hole] = std::move(m_aEntries[i]);
            hole = i;
        }
    }
    m_aEntries[hole] = Entry{};
    --m_nSize;
    return value;
}

void PropertyTable::Grow() {
    std::vector<Entry> old = std::move(m_aEntries);
    m_aEntries = std::vector<Entry>(old.empty() ? 8 : old.size() * 2);
    m_nMask = m_aEntries.size() - 1;
    for (Entry& e : old) {
        if (e.nHash != 0) {
            size_t i = e.nHash & m_nMask;
            while (m_aEntries[i].nHash != 0) {
                i = (i + 1) & m_nMask;
            }
            m_aEntries[i] = std::move(e);
        }
    }
}

} // namespace kx::window
