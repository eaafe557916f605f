#include "model/Registry.h"

#include <array>
#include <cstring>
#include <optional>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/CodePage.h>
#include <kolvex/registry/RegApi.h>
#include <kolvex/registry/RegKey.h>

namespace kolvex {

namespace reg = kx::registry;

namespace {

// Read and write rights together: every key is opened so that it could also be written.
constexpr uint32_t kAccess = 0x2001F;
constexpr uint32_t kTextBuffer = 1024;
constexpr uint32_t kArrayBuffer = 4000;

// A text in the ANSI code page for the single-byte calls; none when the code page lacks
// one of its characters: a '?' in its place would name another key or value, or store
// another text, so the operation fails instead.
std::optional<std::string> Ansi(const std::string& p_sText) {
    const kx::AnsiCodec& codec = kx::AnsiCodec::Current();
    std::string bytes = codec.Encode(p_sText);
    if (codec.Decode(bytes) != p_sText) {
        return std::nullopt;
    }
    return bytes;
}

// A key path or value name for the single-byte calls, which end it at a zero byte: one
// inside would cut it to another name, so such a name is none.
std::optional<std::string> AnsiName(const std::string& p_sName) {
    if (p_sName.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return Ansi(p_sName);
}

bool OpenKey(int32_t p_nKeyRoot, const std::string& p_sKeyName, reg::Key& p_oKey) {
    auto path = AnsiName(p_sKeyName);
    return path &&
           reg::RegOpenKeyEx(p_nKeyRoot, path->c_str(), 0, kAccess, p_oKey.Receive()) == reg::ERROR_SUCCESS;
}

bool CreateKey(int32_t p_nKeyRoot, const std::string& p_sKeyName, reg::Key& p_oKey) {
    reg::SecurityAttributes security;
    uint32_t disposition = 0;
    auto path = AnsiName(p_sKeyName);
    return path &&
           reg::RegCreateKeyEx(p_nKeyRoot, path->c_str(), 0, nullptr, reg::REG_OPTION_NON_VOLATILE, kAccess,
                               &security, p_oKey.Receive(), &disposition) == reg::ERROR_SUCCESS;
}

// The string or number value as text, with the registry's result; an unreadable value
// leaves p_sKeyVal empty, another type leaves it as passed.
int32_t ReadText(int32_t p_nKeyRoot, const std::string& p_sKeyName, const std::string& p_sSubKeyRef,
                 std::string& p_sKeyVal) {
    reg::Key key;
    auto name = AnsiName(p_sSubKeyRef);
    if (!OpenKey(p_nKeyRoot, p_sKeyName, key) || !name) {
        p_sKeyVal.clear();
        return reg::ERROR_FILE_NOT_FOUND;
    }
    std::array<uint8_t, kTextBuffer> buffer{};
    uint32_t type = 0;
    uint32_t size = kTextBuffer;
    int32_t rc = reg::RegQueryValueEx(key.Get(), name->c_str(), nullptr, &type, buffer.data(), &size);
    if (rc != reg::ERROR_SUCCESS) {
        p_sKeyVal.clear();
        return rc;
    }
    if (type == reg::REG_SZ) {
        // Strings may or may not end in a zero byte; one is dropped.
        size_t length = size > 0 && buffer[size - 1] == 0 ? size - 1 : size;
        p_sKeyVal = kx::AnsiCodec::Current().Decode(
            std::string_view(reinterpret_cast<const char*>(buffer.data()), length));
    } else if (type == reg::REG_DWORD) {
        // All four bytes, little-endian: a last byte of zero is part of the number, not an
        // end mark (a shorter value reads as if padded with zero bytes, a longer one by its first four).
        uint32_t raw = 0;
        for (uint32_t i = 0; i < 4 && i < size; ++i) {
            raw |= static_cast<uint32_t>(buffer[i]) << (8 * i);
        }
        p_sKeyVal = std::to_string(static_cast<int32_t>(raw));
    }
    return reg::ERROR_SUCCESS;
}

template <typename T>
bool WriteArray(int32_t p_nKeyRoot, const std::string& p_sKeyName, const std::string& p_sSubKeyName,
                const SafeArray<T>& p_aValue) {
    static_assert(sizeof(T) == 4);
    reg::Key key;
    auto name = AnsiName(p_sSubKeyName);
    if (!name || !CreateKey(p_nKeyRoot, p_sKeyName, key)) {
        return false;
    }
    // Elements 0 to the upper bound go out; an array without index 0 cannot be sent.
    if (p_aValue.nDimensions != 1 || p_aValue.nLowerBound > 0 || p_aValue.UpperBound() < 0) {
        kx::RaiseRunTime(kx::rteSubscript);
    }
    auto first = static_cast<size_t>(-static_cast<int64_t>(p_aValue.nLowerBound));
    size_t count = p_aValue.aItems.size() - first;
    std::string bytes(count * 4, '\0');
    std::memcpy(bytes.data(), p_aValue.aItems.data() + first, bytes.size());
    return reg::RegSetValueEx(key.Get(), name->c_str(), 0, reg::REG_BINARY,
                              reinterpret_cast<const uint8_t*>(bytes.data()),
                              static_cast<uint32_t>(bytes.size())) == reg::ERROR_SUCCESS;
}

template <typename T>
bool ReadArray(int32_t p_nKeyRoot, const std::string& p_sKeyName, const std::string& p_sSubKeyRef,
               SafeArray<T>& p_aValue) {
    static_assert(sizeof(T) == 4);
    reg::Key key;
    auto name = AnsiName(p_sSubKeyRef);
    if (!name || !OpenKey(p_nKeyRoot, p_sKeyName, key)) {
        return false;
    }
    std::array<uint8_t, kArrayBuffer> buffer{};
    uint32_t type = 0;
    uint32_t size = kArrayBuffer;
    if (reg::RegQueryValueEx(key.Get(), name->c_str(), nullptr, &type, buffer.data(), &size) !=
        reg::ERROR_SUCCESS) {
        return false;
    }
    if (size > 0) {
        // Bytes past the last whole element are kept in one more, zero-padded element.
        p_aValue.aItems.assign((size + 3) / 4, T{});
        std::memcpy(p_aValue.aItems.data(), buffer.data(), size);
        p_aValue.nLowerBound = 0;
        p_aValue.nDimensions = 1;
    }
    return true;
}

} // namespace

bool Registry::GetKeyValue(int32_t p_nKeyRoot, const std::string& p_sKeyName, const std::string& p_sSubKeyRef,
                           std::string& p_sKeyVal) const {
    return ReadText(p_nKeyRoot, p_sKeyName, p_sSubKeyRef, p_sKeyVal) == reg::ERROR_SUCCESS;
}

bool Registry::UpdateKey(int32_t p_nKeyRoot, const std::string& p_sKeyName, const std::string& p_sSubKeyName,
                         const std::string& p_sSubKeyValue) const {
    reg::Key key;
    auto name = AnsiName(p_sSubKeyName);
    auto bytes = Ansi(p_sSubKeyValue);
    if (!name || !bytes || !CreateKey(p_nKeyRoot, p_sKeyName, key)) {
        return false;
    }
    return reg::RegSetValueEx(key.Get(), name->c_str(), 0, reg::REG_SZ,
                              reinterpret_cast<const uint8_t*>(bytes->data()),
                              static_cast<uint32_t>(bytes->size())) == reg::ERROR_SUCCESS;
}

bool Registry::UpdateKeyBin(int32_t p_nKeyRoot, const std::string& p_sKeyName,
                            const std::string& p_sSubKeyName,
                            const SafeArray<int32_t>& p_aSubKeyValue) const {
    return WriteArray(p_nKeyRoot, p_sKeyName, p_sSubKeyName, p_aSubKeyValue);
}

bool Registry::UpdateKeyBinS(int32_t p_nKeyRoot, const std::string& p_sKeyName,
                             const std::string& p_sSubKeyName, const SafeArray<float>& p_aSubKeyValue) const {
    return WriteArray(p_nKeyRoot, p_sKeyName, p_sSubKeyName, p_aSubKeyValue);
}

bool Registry::GetKeyValueBin(int32_t p_nKeyRoot, const std::string& p_sKeyName,
                              const std::string& p_sSubKeyRef, SafeArray<int32_t>& p_aKeyVal) const {
    return ReadArray(p_nKeyRoot, p_sKeyName, p_sSubKeyRef, p_aKeyVal);
}

bool Registry::GetKeyValueBinS(int32_t p_nKeyRoot, const std::string& p_sKeyName,
                               const std::string& p_sSubKeyRef, SafeArray<float>& p_aKeyVal) const {
    return ReadArray(p_nKeyRoot, p_sKeyName, p_sSubKeyRef, p_aKeyVal);
}

bool Registry::DeleteKey(int32_t p_nKeyRoot, const std::string& p_sKeyName) const {
    auto path = AnsiName(p_sKeyName);
    return path && reg::RegDeleteKey(p_nKeyRoot, path->c_str()) == reg::ERROR_SUCCESS;
}

std::string Registry::LoadString(int32_t p_nKeyRoot, const std::string& p_sKeyName, std::string p_sSubKeyRef,
                                 const std::string& p_sDefValue) const {
    std::string text;
    if (ReadText(p_nKeyRoot, p_sKeyName, p_sSubKeyRef, text) == reg::ERROR_NO_UNICODE_TRANSLATION) {
        return p_sDefValue; // a text is there, only not in the code page: it stays
    }
    if (text.empty()) {
        UpdateKey(p_nKeyRoot, p_sKeyName, p_sSubKeyRef, p_sDefValue);
        return p_sDefValue;
    }
    return text;
}

} // namespace kolvex
