#include "platform/window/PropertyTable.h"

#include <cstring>
#include <utility>

namespace kx::window {

namespace {

inline char AsciiLower(char p_c) {
    return p_c >= 'A' && p_c <= 'Z' ? static_cast<char>(p_c - 'A' + 'a') : p_c;
}

inline uint64_t Load8(const char* p_p) {
    uint64_t word = 0;
    std::memcpy(&word, p_p, 8);
    return word;
}
inline uint64_t Load4(const char* p_p) {
    uint32_t word = 0;
    std::memcpy(&word, p_p, 4);
    return word;
}

// The bytes of a short name as one or more whole-register loads: a tail is read as the last
// eight (or four) bytes, overlapping what came before, never byte by byte through memory.
template <class F> inline void ForEachWord(std::string_view p_s, F&& p_fn) {
    const char* p = p_s.data();
    const size_t n = p_s.size();
    if (n >= 8) {
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            p_fn(Load8(p + i));
        }
        if (i < n) {
            p_fn(Load8(p + n - 8));
        }
    } else if (n >= 4) {
        p_fn(Load4(p) | (Load4(p + n - 4) << 32));
    } else if (n > 0) {
        p_fn(uint64_t{static_cast<unsigned char>(p[0])} |
             uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
             uint64_t{static_cast<unsigned char>(p[n - 1])} << 16);
    }
}

bool SameBytes(std::string_view p_a, std::string_view p_b) {
    const char* a = p_a.data();
    const char* b = p_b.data();
    const size_t n = p_a.size();
    if (n >= 8) {
        for (size_t i = 0; i + 8 <= n; i += 8) {
            if (Load8(a + i) != Load8(b + i)) {
                return false;
            }
        }
        return Load8(a + n - 8) == Load8(b + n - 8);
    }
    if (n >= 4) {
        return Load4(a) == Load4(b) && Load4(a + n - 4) == Load4(b + n - 4);
    }
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

bool EqualNoCase(std::string_view p_a, std::string_view p_b) {
    if (p_a.size() != p_b.size()) {
        return false;
    }
    if (SameBytes(p_a, p_b)) {
        return true; // the usual case: the name is spelt as it was set
    }
    for (size_t i = 0; i < p_a.size(); ++i) {
        if (AsciiLower(p_a[i]) != AsciiLower(p_b[i])) {
            return false;
        }
    }
    return true;
}

inline uint64_t Mix(uint64_t p_nHash, uint64_t p_nWord) {
    p_nHash = (p_nHash ^ p_nWord) * 0x9E3779B97F4A7C15ull;
    return p_nHash ^ (p_nHash >> 29);
}

} // namespace

uint64_t PropertyTable::Hash(std::string_view p_sName) {
    // Setting bit 5 of every byte folds 'A'-'Z' onto 'a'-'z' (and a few other pairs, which
    // only collide; the comparison decides).
    constexpr uint64_t kFold = 0x2020202020202020ull;
    uint64_t h = 0x6A09E667F3BCC908ull ^ p_sName.size();
    ForEachWord(p_sName, [&h](uint64_t p_nWord) { h = Mix(h, p_nWord | kFold); });
    return h | 1; // never 0, which marks an empty place
}

size_t PropertyTable::Probe(std::string_view p_sName, uint64_t p_nHash) const {
    const size_t mask = m_aEntries.size() - 1;
    for (size_t i = p_nHash & mask;; i = (i + 1) & mask) {
        const Entry& e = m_aEntries[i];
        if (e.nHash == 0 || (e.nHash == p_nHash && EqualNoCase(e.sName, p_sName))) {
            return i;
        }
    }
}

intptr_t PropertyTable::Get(std::string_view p_sName) const {
    if (m_nSize == 0) {
        return 0;
    }
    const Entry& e = m_aEntries[Probe(p_sName, Hash(p_sName))];
    return e.nHash == 0 ? 0 : e.nValue;
}

void PropertyTable::Set(std::string_view p_sName, intptr_t p_nValue) {
    // At most half full, so a probe always ends at an empty place.
    if ((m_nSize + 1) * 2 > m_aEntries.size()) {
        Grow();
    }
    const uint64_t hash = Hash(p_sName);
    Entry& e = m_aEntries[Probe(p_sName, hash)];
    if (e.nHash == 0) {
        e.nHash = hash;
        e.sName.assign(p_sName);
        ++m_nSize;
    }
    e.nValue = p_nValue;
}

intptr_t PropertyTable::Remove(std::string_view p_sName) {
    if (m_nSize == 0) {
        return 0;
    }
    const size_t mask = m_aEntries.size() - 1;
    size_t hole = Probe(p_sName, Hash(p_sName));
    if (m_aEntries[hole].nHash == 0) {
        return 0;
    }
    const intptr_t value = m_aEntries[hole].nValue;
    // Backward-shift deletion: move up every later entry of the run whose home place is at
    // or before the hole, so no probe meets an empty place too early.
    for (size_t i = (hole + 1) & mask; m_aEntries[i].nHash != 0; i = (i + 1) & mask) {
        const size_t home = m_aEntries[i].nHash & mask;
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            m_aEntries[hole] = std::move(m_aEntries[i]);
            hole = i;
        }
    }
    m_aEntries[hole].nHash = 0;
    m_aEntries[hole].sName.clear();
    m_aEntries[hole].nValue = 0;
    --m_nSize;
    return value;
}

void PropertyTable::Grow() {
    std::vector<Entry> old = std::move(m_aEntries);
    m_aEntries = std::vector<Entry>(old.empty() ? 8 : old.size() * 2);
    const size_t mask = m_aEntries.size() - 1;
    for (Entry& e : old) {
        if (e.nHash != 0) {
            size_t i = e.nHash & mask;
            while (m_aEntries[i].nHash != 0) {
                i = (i + 1) & mask;
            }
            m_aEntries[i] = std::move(e);
        }
    }
}

} // namespace kx::window
