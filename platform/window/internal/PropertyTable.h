#pragma once
// The named values of one window: an open-addressing hash table whose names compare without
// regard to ASCII case. A name is read a word at a time and a lookup allocates nothing; names
// of up to 15 bytes (all the dispatcher uses) hash and compare as two words.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Exported though internal: the hook reads its handler lists straight from the table.
#pragma GCC visibility push(default)

namespace kx::window {

class PropertyTable {
public:
    // The value of a name; 0 when absent.
    intptr_t Get(std::string_view p_sName) const;
    // Several values at once (as many as both spans hold).
    void Get(std::span<const std::string_view> p_aNames, std::span<intptr_t> p_aValues) const;
    void Set(std::string_view p_sName, intptr_t p_nValue);
    // Removes a name and returns its value; 0 when absent.
    intptr_t Remove(std::string_view p_sName);
    size_t Size() const { return m_nSize; }

private:
    // A name prepared for lookups: its hash and, when short, its bytes as two zero-padded words
    // with the length plus one in the top byte (so no key's words are an empty place's zeros).
    // A long name's words hold only a tag, a key's tag unlike an entry's, so that long names
    // never match by their words.
    struct Key {
        std::string_view sName;
        uint64_t w0 = 0, w1 = 0;
        uint64_t nHash = 0;
    };
    struct Entry {
        uint64_t nHash = 0; // 0: an empty place
        uint64_t w0 = 0, w1 = 0;
        intptr_t nValue = 0;
        std::string sName;
    };
    static constexpr size_t kShort = 15;
    static constexpr uint64_t kLongKey = uint64_t{0xFF} << 56;
    static constexpr uint64_t kLongEntry = uint64_t{0xFE} << 56;

    static Key MakeKey(std::string_view p_sName);
    static bool Matches(const Entry& p_oEntry, const Key& p_oKey);
    static bool EqualNoCase(std::string_view p_a, std::string_view p_b);
    // Get out of line, for the rare names the batch read cannot settle by their words.
    [[gnu::noinline]] intptr_t GetSpeltOtherwise(std::string_view p_sName) const;
    // The place of the name, or of the empty place where it would go.
    size_t Probe(const Key& p_oKey) const;
    void Grow();

    std::vector<Entry> m_aEntries; // a power of two long, or empty
    size_t m_nMask = 0;
    size_t m_nSize = 0;
};

// Lookups are inline: a window procedure reads several names per message.

[[gnu::always_inline]] inline PropertyTable::Key PropertyTable::MakeKey(std::string_view p_sName) {
    auto load8 = [](const char* p_p) {
        uint64_t w = 0;
        std::memcpy(&w, p_p, 8);
        return w;
    };
    auto load4 = [](const char* p_p) {
        uint32_t w = 0;
        std::memcpy(&w, p_p, 4);
        return uint64_t{w};
    };
    auto mix = [](uint64_t p_nHash, uint64_t p_nWord) {
        p_nHash = (p_nHash ^ p_nWord) * 0x9E3779B97F4A7C15ull;
        return p_nHash ^ (p_nHash >> 29);
    };
    // Setting bit 5 of every byte folds 'A'-'Z' onto 'a'-'z' for the hash (a few other pairs
    // fold together too; they only collide, the comparison decides).
    constexpr uint64_t kFold = 0x2020202020202020ull;
    Key k;
    k.sName = p_sName;
    const char* p = p_sName.data();
    const size_t n = p_sName.size();
    if (n <= kShort) {
        // Loads that stay inside the name; a tail is read overlapping and shifted into place.
        if (n > 8) {
            k.w0 = load8(p);
            k.w1 = load8(p + n - 8) >> (8 * (16 - n));
        } else if (n >= 4) {
            k.w0 = load4(p) | ((load4(p + n - 4) >> (8 * (8 - n))) << 32);
        } else {
            for (size_t i = 0; i < n; ++i) {
                k.w0 |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
            }
        }
        k.w1 |= uint64_t{n + 1} << 56;
        // Two multiplications carry every bit upwards; the last shift brings them down to the
        // bits that pick the place.
        uint64_t h = ((k.w0 | kFold) * 0x9E3779B97F4A7C15ull ^ (k.w1 | kFold)) * 0xC2B2AE3D27D4EB4Full;
        k.nHash = (h ^ (h >> 32)) | 1; // never 0, which marks an empty place
        return k;
    }
    uint64_t h = 0x6A09E667F3BCC908ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        h = mix(h, load8(p + i) | kFold);
    }
    if (i < n) {
        h = mix(h, (load8(p + n - 8) >> (8 * (8 - (n - i)))) | kFold);
    }
    k.w1 = kLongKey;
    k.nHash = h | 1;
    return k;
}

[[gnu::always_inline]] inline bool PropertyTable::Matches(const Entry& p_oEntry, const Key& p_oKey) {
    if (p_oEntry.nHash != p_oKey.nHash) {
        return false;
    }
    // Spelt as it was set: the usual case, two words.
    if (p_oEntry.w0 == p_oKey.w0 && p_oEntry.w1 == p_oKey.w1) {
        return true;
    }
    return EqualNoCase(p_oEntry.sName, p_oKey.sName);
}

[[gnu::always_inline]] inline size_t PropertyTable::Probe(const Key& p_oKey) const {
    for (size_t i = p_oKey.nHash & m_nMask;; i = (i + 1) & m_nMask) {
        const Entry& e = m_aEntries[i];
        if (e.nHash == 0 || Matches(e, p_oKey)) {
            return i;
        }
    }
}

[[gnu::always_inline]] inline intptr_t PropertyTable::Get(std::string_view p_sName) const {
    if (m_nSize == 0) {
        return 0;
    }
    const Entry& e = m_aEntries[Probe(MakeKey(p_sName))];
    return e.nHash == 0 ? 0 : e.nValue;
}

[[gnu::always_inline]] inline void PropertyTable::Get(std::span<const std::string_view> p_aNames,
                                                      std::span<intptr_t> p_aValues) const {
    const size_t count = std::min(p_aNames.size(), p_aValues.size());
    // Kept in registers: the stores of the values could otherwise alias the table.
    const Entry* const entries = m_aEntries.data();
    const size_t mask = m_nMask;
    const bool empty = m_nSize == 0;
    for (size_t k = 0; k < count; ++k) {
        intptr_t value = 0;
        if (!empty) {
            const Key key = MakeKey(p_aNames[k]);
            for (size_t i = key.nHash & mask;; i = (i + 1) & mask) {
                const Entry& e = entries[i];
                // Spelt as it was set: the usual case, two words.
                if (e.w0 == key.w0 && e.w1 == key.w1) {
                    value = e.nValue;
                    break;
                }
                if (e.nHash == 0) {
                    break;
                }
                if (e.nHash == key.nHash) [[unlikely]] {
                    value = GetSpeltOtherwise(p_aNames[k]); // another case, or a hash collision
                    break;
                }
            }
        }
        p_aValues[k] = value;
    }
}

} // namespace kx::window

#pragma GCC visibility pop
