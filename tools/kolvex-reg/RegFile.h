#pragma once
// The registry editor's text files (.reg): "REGEDIT4" and "Windows Registry Editor
// Version 5.00", in UTF-8 or UTF-16 with a byte-order mark (a file that is not UTF-8 is
// read in the ANSI code page). Values are string, dword:,
// hex: and hex(n): entries; [-KEY] and "name"=- delete; a line ending in a backslash
// continues on the next. Value data are the bytes the single-byte registry calls see.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/registry/RegistryStore.h"

namespace kolvex::regtool {

// A file that cannot be read as a registry file; the text names the line.
class RegFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RegFileEntry {
    enum class EKind { rfKey, rfDeleteKey, rfValue, rfDeleteValue };
    EKind eKind = EKind::rfKey;
    std::string sKey;  // as the file names it
    std::string sName; // value name, "" for the default value
    uint32_t nType = 0;
    std::string sData;
    int nLine = 0;
};

// Every entry of the file in order; the whole file is read before anything is applied.
std::vector<RegFileEntry> ParseRegFile(const std::string& p_sFileBytes);

struct RegFileSection {
    std::string sKey; // full name, root first
    std::vector<kx::registry::RegValue> aValues;
};

// A "Windows Registry Editor Version 5.00" file, UTF-16LE with a byte-order mark and CRLF
// line ends, as the registry editor writes it.
std::string WriteRegFile(const std::vector<RegFileSection>& p_aSections);

} // namespace kolvex::regtool
