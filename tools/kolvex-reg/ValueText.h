#pragma once
// Registry values as the tool writes and reads them on the command line: type names,
// data given with /d, and the data column of a listing.

#include <cstdint>
#include <string>

namespace kolvex::regtool {

// REG_SZ, REG_EXPAND_SZ, REG_DWORD or REG_BINARY (any letter case); otherwise a usage error.
uint32_t ParseTypeName(const std::string& p_sType);
// The name of a type number ("REG_SZ", ...; another number as REG_<n>).
std::string TypeName(uint32_t p_nType);

// The bytes to store for /d DATA: texts as given (UTF-8) with their terminating zero byte,
// numbers as four little-endian bytes, binary data from hex digits. Bad data is a usage
// error.
std::string DataBytes(uint32_t p_nType, const std::string& p_sData);
// The data column: texts (one trailing zero byte dropped), numbers as 0x..., else hex.
std::string DataText(uint32_t p_nType, const std::string& p_sBytes);

std::string Hex(const std::string& p_sBytes);

// Text of a registry result code, for messages.
std::string ResultText(int32_t p_nCode);

} // namespace kolvex::regtool
