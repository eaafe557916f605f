#pragma once
// The single-byte ANSI code page in which texts cross to the layout file and the registry.
// Chosen by KOLVEX_ANSI_CODEPAGE (a number such as 1252, or an iconv name), Windows-1252
// when unset. A character the code page cannot represent becomes "?".

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#pragma GCC visibility push(default)

namespace kx {

class AnsiCodec {
public:
    // Builds the code page's tables through iconv. An unknown or multi-byte code page
    // raises error 5 with a message that names it.
    explicit AnsiCodec(std::string_view p_sCodePage);

    // The codec of the current setting (re-read when the environment value changes). The
    // reference stays valid for the rest of the process, also after the setting changed.
    static const AnsiCodec& Current();

    const std::string& Name() const { return m_sName; }
    // Whether bytes below 0x80 are ASCII, so that an ASCII text decodes to itself.
    bool AsciiCompatible() const { return m_bAsciiCompatible; }

    std::string Encode(std::string_view p_sUtf8) const;    // one byte per character
    std::string Decode(std::string_view p_sBytes) const;   // UTF-8
    // The first N characters of a text, padded on the right with spaces to exactly N bytes.
    std::string EncodeFixed(std::string_view p_sUtf8, size_t p_nChars, char p_cPad = ' ') const;
    // The same straight into a field of exactly that many bytes.
    void EncodeFixedInto(std::string_view p_sUtf8, std::span<char> p_aOut, char p_cPad = ' ') const;

private:
    std::string m_sName;
    std::array<char32_t, 256> m_aToUnicode{};
    std::unordered_map<char32_t, unsigned char> m_mFromUnicode;
    bool m_bAsciiCompatible = true;   // bytes below 0x80 are ASCII, the common case
};

} // namespace kx

#pragma GCC visibility pop
