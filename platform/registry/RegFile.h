#pragma once
// The registry editor's text files (.reg): "REGEDIT4" and "Windows Registry Editor
// Version 5.00", in UTF-8 or UTF-16 with a byte-order mark (a file that is not UTF-8 is
// read in the ANSI code page).
//
// The header is the first line. A line whose first non-blank character is ';' or '#' is a
// comment; after a value, ';' starts a comment too (not inside quotes; '#' there is an
// error). Values are "string", dword:, hex: and hex(n): entries; [-KEY] and "name"=-
// delete. A value line that ends in a backslash (outside quotes and comments) continues on
// the next line. In quoted names \\, \", \n, \r and \0 stand for a backslash, a quote, a
// line feed, a carriage return and a zero character; a key whose names hold a line break
// is written ["ROOT\\PATH"], with the same escapes.
//
// Value data are the store's bytes: texts as UTF-8, whatever the file holds them in.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <kolvex/registry/RegistryStore.h>

#pragma GCC visibility push(default)

namespace kx::registry {

// A file that cannot be read as a registry file, or a store that cannot be written as one.
// The text names the line, when there is one.
class RegFileError : public std::runtime_error {
public:
    RegFileError(const std::string& p_sWhat, int p_nLine = 0)
        : std::runtime_error(p_nLine > 0 ? "line " + std::to_string(p_nLine) + ": " + p_sWhat : p_sWhat),
          m_nLine(p_nLine) {}
    int Line() const { return m_nLine; }

private:
    int m_nLine;
};

struct RegFileEntry {
    enum class EKind { rfKey, rfDeleteKey, rfValue, rfDeleteValue };
    EKind eKind = EKind::rfKey;
    std::string sKey;  // as the file names it, root first
    std::string sName; // value name, "" for the default value
    uint32_t nType = 0;
    std::string sData;
    int nLine = 0;
};

// Every entry of the file in order; the whole file is read before anything is applied, and
// the first fault refuses it.
std::vector<RegFileEntry> ParseRegFile(std::string_view p_sFileBytes);

struct RegFileSection {
    std::string sKey; // full name, root first
    std::vector<RegValue> aValues;
};

// A "Windows Registry Editor Version 5.00" file, UTF-16LE with a byte-order mark and CRLF
// line ends, as the registry editor writes it; ParseRegFile gives back exactly these
// sections. Text data that are not UTF-8 cannot be written (RegFileError).
std::string WriteRegFile(const std::vector<RegFileSection>& p_aSections);

// Value data on their own: a hexadecimal digit's value (-1 for another character), and a
// REG_DWORD's four little-endian bytes.
int HexDigit(char p_c);
std::string DwordBytes(uint32_t p_nValue);
uint32_t DwordOf(std::string_view p_sBytes); // the number in the first four bytes

} // namespace kx::registry

#pragma GCC visibility pop
