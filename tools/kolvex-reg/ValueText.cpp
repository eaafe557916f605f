#include "tools/kolvex-reg/ValueText.h"

#include <cstdio>

#include "tools/kolvex-reg/CommandLine.h"
#include <kolvex/automation/CaseFold.h>
#include <kolvex/registry/RegFile.h>
#include <kolvex/registry/RegistryStore.h>
#include <kolvex/registry/RegistryTypes.h>
#include <kolvex/registry/Utf8Text.h>

namespace kolvex::regtool {

namespace reg = kx::registry;
using reg::DwordBytes;
using reg::DwordOf;
using reg::HexDigit;

namespace {

// Accepts decimal or 0x notation: "16" and "0x10" give the same four bytes. A bare "0x" is too
// short to count as hexadecimal and fails as decimal, because x is no digit.
std::string NumberBytes(const std::string& p_sData) {
    uint64_t value = 0;
    bool hex = p_sData.size() > 2 && p_sData[0] == '0' && (p_sData[1] == 'x' || p_sData[1] == 'X');
    std::string digits = hex ? p_sData.substr(2) : p_sData;
    // Up to 8 hexadecimal or 10 decimal digits fit easily in 64 bits, so for an accepted length
    // the range test below sees the true value. 4294967296 has ten digits and is refused there. A
    // longer text may wrap, but ok is already false.
    bool ok = !digits.empty() && digits.size() <= (hex ? 8U : 10U);
    for (char c : digits) {
        int d = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        ok = ok && d >= 0;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d < 0 ? 0 : d);
    }
    if (!ok || value > 0xFFFFFFFFULL) {
        throw UsageError("REG_DWORD data must be a number from 0 to 4294967295, in decimal or as 0x and "
                         "hexadecimal digits, not \"" +
                         p_sData + "\"");
    }
    return DwordBytes(static_cast<uint32_t>(value));
}

// Two digits make one byte, high half first: "1F" is 1 * 16 + 15 = 31. Empty text gives empty
// data.
std::string BinaryBytes(const std::string& p_sData) {
    if (p_sData.size() % 2 != 0) {
        throw UsageError("REG_BINARY data must be pairs of hexadecimal digits, not \"" + p_sData + "\"");
    }
    std::string bytes;
    for (size_t i = 0; i < p_sData.size(); i += 2) {
        int hi = HexDigit(p_sData[i]);
        int lo = HexDigit(p_sData[i + 1]);
        if (hi < 0 || lo < 0) {
            throw UsageError("REG_BINARY data must be pairs of hexadecimal digits, not \"" + p_sData + "\"");
        }
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    return bytes;
}

} // namespace

uint32_t ParseTypeName(const std::string& p_sType) {
    std::string name = kx::text::ToUpper(p_sType);
    // Comparing with TypeName keeps one spelling for input and output. Only these four types can
    // be typed in, although TypeName knows more.
    for (uint32_t t : {reg::REG_SZ, reg::REG_EXPAND_SZ, reg::REG_DWORD, reg::REG_BINARY}) {
        if (name == TypeName(t)) {
            return t;
        }
    }
    throw UsageError("unknown value type \"" + p_sType +
                     "\" (REG_SZ, REG_EXPAND_SZ, REG_DWORD or REG_BINARY)");
}

std::string TypeName(uint32_t p_nType) {
    switch (p_nType) {
    case reg::REG_NONE:
        return "REG_NONE";
    case reg::REG_SZ:
        return "REG_SZ";
    case reg::REG_EXPAND_SZ:
        return "REG_EXPAND_SZ";
    case reg::REG_BINARY:
        return "REG_BINARY";
    case reg::REG_DWORD:
        return "REG_DWORD";
    case reg::REG_MULTI_SZ:
        return "REG_MULTI_SZ";
    case reg::REG_QWORD:
        return "REG_QWORD";
    default:
        return "REG_" + std::to_string(p_nType);
    }
}

// p_nType selects the form of the bytes; types other than REG_DWORD and REG_BINARY are taken as
// text and get the terminating zero that DataText removes again.
std::string DataBytes(uint32_t p_nType, const std::string& p_sData) {
    switch (p_nType) {
    case reg::REG_DWORD:
        return NumberBytes(p_sData);
    case reg::REG_BINARY:
        return BinaryBytes(p_sData);
    default:
        if (!reg::IsUtf8(p_sData)) {
            throw UsageError("text data must be UTF-8 text");
        }
        return p_sData + std::string(1, '\0');
    }
}

std::string DataText(uint32_t p_nType, const std::string& p_sBytes) {
    if (p_nType == reg::REG_SZ || p_nType == reg::REG_EXPAND_SZ) {
        std::string text = p_sBytes;
        // Removes one zero at most, and data stored without a terminator are shown whole.
        if (!text.empty() && text.back() == '\0') {
            text.pop_back();
        }
        return text;
    }
    // DwordOf is used only on exactly four bytes; a REG_DWORD of another length is shown as hex
    // digits. The number has no leading zeros, so 16 prints as 0x10.
    if (p_nType == reg::REG_DWORD && p_sBytes.size() == 4) {
        char buf[16];
        std::snprintf(buf, sizeof(buf), "0x%x", DwordOf(p_sBytes));
        return buf;
    }
    return Hex(p_sBytes);
}

std::string Hex(const std::string& p_sBytes) {
    static const char* const digits = "0123456789ABCDEF";
    std::string out;
    for (char c : p_sBytes) {
        // As a signed char, a byte from 80 up would give a negative index into digits.
        auto b = static_cast<unsigned char>(c);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xF]);
    }
    return out;
}

// The registry call's description followed by its number, as every tool gives a failure's cause.
std::string ResultText(int32_t p_nCode) {
    const std::string number = " (error " + std::to_string(p_nCode) + ")";
    switch (p_nCode) {
    case reg::ERROR_FILE_NOT_FOUND:
        return "the registry key or value was not found" + number;
    case reg::ERROR_ACCESS_DENIED:
        return "access denied (the registry store " + reg::RegistryStore::CurrentPath() +
               " cannot be written, "
               "or the key refuses the change)" +
               number;
    case reg::ERROR_BUSY:
        return "the registry store is busy (another program holds it)" + number;
    case reg::ERROR_BADDB:
        return "the registry store " + reg::RegistryStore::CurrentPath() + " is not a registry database" + number;
    case reg::ERROR_DISK_FULL:
        return "the disk is full" + number;
    default:
        return "registry error " + std::to_string(p_nCode);
    }
}

} // namespace kolvex::regtool
