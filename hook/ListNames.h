#pragma once
// The property names of one message's list, built on the stack: the dispatcher reads several
// per message. Numbers are written in signed decimal without leading zeros.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kolvex {

// Writes the signed decimal form of p_n at p_p (11 characters at most) and returns its end.
inline char* WriteDecimal(char* p_p, int32_t p_n) {
    return std::to_chars(p_p, p_p + 11, p_n).ptr;
}

// The names of one message's list: "h#m" followed by "C" or "#i". The window's own name "h"
// is their beginning.
class ListNames {
public:
    // "-2147483648#-2147483648", the longest beginning, and "C" fit.
    static constexpr size_t kBaseSpace = 24;
    using CountBuffer = char[kBaseSpace];

    ListNames(int32_t p_nHwnd, int32_t p_nMsg) {
        char* p = WriteDecimal(m_aName, p_nHwnd);
        m_nWindow = static_cast<size_t>(p - m_aName);
        *p++ = '#';
        m_nBase = static_cast<size_t>(WriteDecimal(p, p_nMsg) - m_aName);
    }
    std::string_view Window() const { return {m_aName, m_nWindow}; }
    std::string_view Count() {
        m_aName[m_nBase] = 'C';
        return {m_aName, m_nBase + 1};
    }
    std::string_view Entry(intptr_t p_nIndex) {
        m_aName[m_nBase] = '#';
        return {m_aName, static_cast<size_t>(
                             WriteDecimal(m_aName + m_nBase + 1, static_cast<int32_t>(p_nIndex)) - m_aName)};
    }
    // The count's name in a buffer of its own, to read it together with an entry.
    std::string_view CountApart(CountBuffer& p_aBuffer) const {
        std::memcpy(p_aBuffer, m_aName, kBaseSpace); // a fixed copy is cheaper than one of m_nBase bytes
        p_aBuffer[m_nBase] = 'C';
        return {p_aBuffer, m_nBase + 1};
    }

private:
    // "-2147483648#-2147483648#-2147483648" is the longest; zeroed so that a fixed-length copy
    // copies nothing unset.
    char m_aName[40] = {};
    size_t m_nWindow = 0;
    size_t m_nBase = 0;
};

} // namespace kolvex
