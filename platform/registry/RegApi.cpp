/*
 * Turns C-style registry calls into calls on the single RegistryStore, whose names and text data
 * are UTF-8. Pointer checks come first; the body then runs inside Safely, so that an exception
 * while decoding still becomes a result code. Names go in through Name; text data are decoded on
 * the way in and pass AnsiData on the way out, while other data go through byte for byte. The
 * store's own result codes are returned unchanged.
 */
#include <kolvex/registry/RegApi.h>

#include <cstring>
#include <new>
#include <optional>
#include <string>

#include <kolvex/automation/CodePage.h>
#include <kolvex/registry/RegistryStore.h>

namespace kx::registry {

namespace {

// A name as the store keeps it: UTF-8, decoded from the caller's code page.
std::string Name(const char* p_sAnsi) {
    // Null becomes the empty name, the same as an empty text; a call for which the two must differ
    // tests for null beforehand.
    return p_sAnsi == nullptr ? std::string() : AnsiCodec::Current().Decode(p_sAnsi);
}

// The calls never throw: a code page that cannot be set up is a bad argument.
template <typename Fn> int32_t Safely(Fn&& p_fn) {
    try {
        return p_fn();
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so it has to be caught first to keep its own
        // code.
        return ERROR_OUTOFMEMORY;
    } catch (const std::exception&) {
        return ERROR_INVALID_PARAMETER;
    }
}

// Text data as the single-byte calls hand them out; none when the code page lacks one of
// their characters (the store keeps them whole, and a '?' in their place would name
// something else).
std::optional<std::string> AnsiData(const std::string& p_sUtf8) {
    const AnsiCodec& codec = AnsiCodec::Current();
    std::string bytes = codec.Encode(p_sUtf8);
    // The round trip is the test for loss: a character the code page lacks comes back as something
    // else, and the texts then differ.
    if (codec.Decode(bytes) != p_sUtf8) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

int32_t RegOpenKeyEx(HKEY p_hKey, const char* p_sSubKey, uint32_t p_nOptions, uint32_t p_nSam,
                     HKEY* p_phResult) {
    if (p_phResult == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *p_phResult = 0;
    // Name runs inside the lambda: if decoding throws, the caller gets an error code and a result
    // handle of 0.
    return Safely([&]() -> int32_t {
        return RegistryStore::Instance().Open(p_hKey, Name(p_sSubKey), p_nSam, *p_phResult);
    });
}

int32_t RegCreateKeyEx(HKEY p_hKey, const char* p_sSubKey, uint32_t p_nReserved, const char* p_sClass,
                       uint32_t p_nOptions, uint32_t p_nSam, const SecurityAttributes* p_pSecurity,
                       HKEY* p_phResult, uint32_t* p_pnDisposition) {
    if (p_phResult == nullptr || p_sSubKey == nullptr || p_nOptions != REG_OPTION_NON_VOLATILE) {
        return ERROR_INVALID_PARAMETER;
    }
    *p_phResult = 0;
    return Safely([&]() -> int32_t {
        bool created = false;
        int32_t rc = RegistryStore::Instance().Create(p_hKey, Name(p_sSubKey), p_nSam, *p_phResult, created);
        // The disposition is written on success only; after a failure the caller's variable keeps
        // its old value.
        if (rc == ERROR_SUCCESS && p_pnDisposition != nullptr) {
            *p_pnDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        }
        return rc;
    });
}

int32_t RegQueryValueEx(HKEY p_hKey, const char* p_sValueName, uint32_t* p_pnReserved, uint32_t* p_pnType,
                        uint8_t* p_pData, uint32_t* p_pnSize) {
    // A buffer without a size is refused, as its capacity would be unknown.
    if (p_pnReserved != nullptr || (p_pData != nullptr && p_pnSize == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    return Safely([&]() -> int32_t {
        uint32_t type = REG_NONE;
        std::string data;
        int32_t rc = RegistryStore::Instance().QueryValue(p_hKey, Name(p_sValueName), type, data);
        if (rc != ERROR_SUCCESS) {
            return rc;
        }
        // Conversion comes before any output is written, so a text that cannot be converted leaves
        // the caller's type and size as they were.
        if (IsTextType(type)) {
            auto bytes = AnsiData(data);
            if (!bytes) {
                return ERROR_NO_UNICODE_TRANSLATION;
            }
            data = std::move(*bytes);
        }
        if (p_pnType != nullptr) {
            *p_pnType = type;
        }
        if (p_pnSize == nullptr) {
            return ERROR_SUCCESS;
        }
        if (data.size() > UINT32_MAX) {
            return ERROR_MORE_DATA;
        }
        auto needed = static_cast<uint32_t>(data.size());
        // With 6 bytes of data and a size of 4, the size becomes 6 and nothing is copied, though
        // the type has been given already. Without a buffer the 6 is stored with ERROR_SUCCESS.
        if (p_pData != nullptr && needed > *p_pnSize) {
            *p_pnSize = needed;
            return ERROR_MORE_DATA;
        }
        if (p_pData != nullptr && needed > 0) {
            std::memcpy(p_pData, data.data(), needed);
        }
        *p_pnSize = needed;
        return ERROR_SUCCESS;
    });
}

int32_t RegSetValueEx(HKEY p_hKey, const char* p_sValueName, uint32_t p_nReserved, uint32_t p_nType,
                      const uint8_t* p_pData, uint32_t p_nSize) {
    if (p_pData == nullptr && p_nSize > 0) {
        return ERROR_INVALID_PARAMETER;
    }
    return Safely([&]() -> int32_t {
        // The length alone bounds the data, so zero bytes inside or at the end go along; null with
        // size 0 gives an empty view.
        std::string_view data(reinterpret_cast<const char*>(p_pData), p_pData == nullptr ? 0 : p_nSize);
        if (IsTextType(p_nType)) {
            return RegistryStore::Instance().SetValue(p_hKey, Name(p_sValueName), p_nType,
                                                      AnsiCodec::Current().Decode(data));
        }
        return RegistryStore::Instance().SetValue(p_hKey, Name(p_sValueName), p_nType, data);
    });
}

int32_t RegDeleteValue(HKEY p_hKey, const char* p_sValueName) {
    return Safely(
        [&]() -> int32_t { return RegistryStore::Instance().DeleteValue(p_hKey, Name(p_sValueName)); });
}

int32_t RegDeleteKey(HKEY p_hKey, const char* p_sSubKey) {
    // Name would turn null into the empty path, so null is stopped here.
    if (p_sSubKey == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return Safely(
        [&]() -> int32_t { return RegistryStore::Instance().DeleteKey(p_hKey, Name(p_sSubKey), false); });
}

int32_t RegDeleteTree(HKEY p_hKey, const char* p_sSubKey) {
    if (p_sSubKey == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return Safely(
        [&]() -> int32_t { return RegistryStore::Instance().DeleteKey(p_hKey, Name(p_sSubKey), true); });
}

int32_t RegCloseKey(HKEY p_hKey) {
    return Safely([&]() -> int32_t { return RegistryStore::Instance().Close(p_hKey); });
}

} // namespace kx::registry
