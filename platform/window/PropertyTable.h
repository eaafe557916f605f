#pragma once
// The named values of one window: an open-addressing hash table whose names compare without
// regard to ASCII case. A lookup hashes the name a word at a time and allocates nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx::window {

class PropertyTable {
public:
    // The value of a name; 0 when absent.
    intptr_t Get(std::string_view p_sName) const;
    void Set(std::string_view p_sName, intptr_t p_nValue);
    // Removes a name and returns its value; 0 when absent.
    intptr_t Remove(std::string_view p_sName);
    size_t Size() const { return m_nSize; }

private:
    struct Entry {
        uint64_t nHash = 0; // 0: an empty place
        std::string sName;
        intptr_t nValue = 0;
    };
    static uint64_t Hash(std::string_view p_sName);
    // The place of the name, or of the empty place where it would go.
    size_t Probe(std::string_view p_sName, uint64_t p_nHash) const;
    void Grow();

    std::vector<Entry> m_aEntries; // a power of two long, or empty
    size_t m_nSize = 0;
};

} // namespace kx::window
