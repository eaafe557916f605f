#pragma once
// The property names of one message's list, built on the stack: the dispatcher reads several
// per message. Numbers are written in signed decimal without leading zeros.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kolvex {

// Writes the signed decimal form of p_n at p_p (11 characters at most) and returns its end.
// Inline: positions and message numbers are mostly one or two digits, often known in advance.
[[gnu::always_inline]] inline char* WriteDecimal(char* p_p, int32_t p_n) {
    static constexpr uint32_t kPow10[] = {0,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536"
        "37383940414243444546474849505152535455565758596061626364656667686970717273"
        "7475767778798081828384858687888990919293949596979899";
    auto u = static_cast<uint32_t>(p_n);
    if (u < 10) {
        *p_p = static_cast<char>('0' + u);
        return p_p + 1;
    }
    if (u < 100) {
        std::memcpy(p_p, kPairs + 2 * u, 2);
        return p_p + 2;
    }
    if (p_n < 0) {
        *p_p++ = '-';
        u = 0u - u;
    }
    // The number of digits from the bit length (1233 / 4096 is just under log10 2; the table corrects).
    const auto log = static_cast<unsigned>(std::bit_width(u | 1u) * 1233) >> 12;
    char* const end = p_p + log + (u >= kPow10[log] ? 1 : 0);
    char* q = end;
    while (u >= 100) {
        q -= 2;
        std::memcpy(q, kPairs + 2 * (u % 100), 2);
        u /= 100;
    }
    if (u >= 10) {
        std::memcpy(q - 2, kPairs + 2 * u, 2);
    } else {
        q[-1] = static_cast<char>('0' + u);
    }
    return end;
}

// The names of one message's list: "h#m" followed by "C" or "#i". The window's own name "h"
// is their beginning.
class ListNames {
public:
    // "-2147483648#-2147483648", the longest beginning, and "C" fit.
    static constexpr size_t kBaseSpace = 24;
    using CountBuffer = char[kBaseSpace];

    [[gnu::always_inline]] ListNames(int32_t p_nHwnd, int32_t p_nMsg) {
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
