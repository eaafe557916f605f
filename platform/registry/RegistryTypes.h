#pragma once
// Handles, result codes, value types and access rights of the registry calls, with the
// classic numbers that callers of the registry compare against.

#include <array>
#include <cstdint>
#include <string_view>

#pragma GCC visibility push(default)

namespace kx::registry {

// A key handle: one of the predefined roots (negative) or a key opened by this process.
using HKEY = int32_t;

inline constexpr HKEY HKEY_CLASSES_ROOT = static_cast<HKEY>(0x80000000u);
inline constexpr HKEY HKEY_CURRENT_USER = static_cast<HKEY>(0x80000001u);
inline constexpr HKEY HKEY_LOCAL_MACHINE = static_cast<HKEY>(0x80000002u);
inline constexpr HKEY HKEY_USERS = static_cast<HKEY>(0x80000003u);
inline constexpr HKEY HKEY_CURRENT_CONFIG = static_cast<HKEY>(0x80000005u);
inline constexpr HKEY HKEY_DYN_DATA = static_cast<HKEY>(0x80000006u);

struct PredefinedRoot {
    HKEY hKey;
    std::string_view sName;  // as written in registry locations
    std::string_view sShort; // the abbreviation registry tools accept ("" for none)
};

inline constexpr std::array<PredefinedRoot, 6> kPredefinedRoots{{
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM"},
    {HKEY_USERS, "HKEY_USERS", "HKU"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG", "HKCC"},
    {HKEY_DYN_DATA, "HKEY_DYN_DATA", ""},
}};

inline bool IsPredefinedRoot(HKEY p_hKey) {
    for (const auto& r : kPredefinedRoots) {
        if (r.hKey == p_hKey) {
            return true;
        }
    }
    return false;
}

// Result codes of the registry calls.
enum ERegResult : int32_t {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_OUTOFMEMORY = 14,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_DISK_FULL = 112,
    ERROR_BUSY = 170,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_BADDB = 1009,
    ERROR_REGISTRY_IO_FAILED = 1016,
    ERROR_KEY_DELETED = 1018,
    ERROR_NO_UNICODE_TRANSLATION = 1113, // a text the ANSI code page cannot carry
};

// Value types; any other number is stored and returned as given.
enum ERegType : uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

// The types whose data are texts: the store keeps them as UTF-8, and the single-byte calls
// see them in the ANSI code page.
inline constexpr bool IsTextType(uint32_t p_nType) {
    return p_nType == REG_SZ || p_nType == REG_EXPAND_SZ || p_nType == REG_MULTI_SZ;
}

// Access rights of an opened key.
inline constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr uint32_t KEY_NOTIFY = 0x0010;
inline constexpr uint32_t KEY_CREATE_LINK = 0x0020;
inline constexpr uint32_t DELETE_ACCESS = 0x00010000;
inline constexpr uint32_t READ_CONTROL = 0x00020000;
inline constexpr uint32_t WRITE_DAC = 0x00040000;
inline constexpr uint32_t WRITE_OWNER = 0x00080000;
inline constexpr uint32_t KEY_READ = READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
inline constexpr uint32_t KEY_WRITE = READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
inline constexpr uint32_t KEY_ALL_ACCESS = 0x000F003F;
inline constexpr uint32_t MAXIMUM_ALLOWED = 0x02000000;
inline constexpr uint32_t GENERIC_ALL = 0x10000000;
inline constexpr uint32_t GENERIC_WRITE = 0x40000000;
inline constexpr uint32_t GENERIC_READ = 0x80000000;

// The rights that change the store: a key opened with any of them needs a writable store.
inline constexpr uint32_t kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE_ACCESS | WRITE_DAC | WRITE_OWNER;

// Generic rights spelled out as key rights.
inline constexpr uint32_t ExpandRights(uint32_t p_nSam) {
    uint32_t sam = p_nSam & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED);
    if ((p_nSam & GENERIC_READ) != 0) {
        sam |= KEY_READ;
    }
    if ((p_nSam & GENERIC_WRITE) != 0) {
        sam |= KEY_WRITE;
    }
    if ((p_nSam & (GENERIC_ALL | MAXIMUM_ALLOWED)) != 0) {
        sam |= KEY_ALL_ACCESS;
    }
    return sam;
}

// RegCreateKeyEx options and dispositions.
inline constexpr uint32_t REG_OPTION_NON_VOLATILE = 0;
inline constexpr uint32_t REG_CREATED_NEW_KEY = 1;
inline constexpr uint32_t REG_OPENED_EXISTING_KEY = 2;

} // namespace kx::registry

#pragma GCC visibility pop
