#pragma once
// The registry calls in their single-byte form: key paths and value names are texts of the
// ANSI code page (kx::AnsiCodec::Current()), and so are the data of the text types, which
// the store keeps as UTF-8; other value data are bytes as given. Each returns
// a registry result code (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_MORE_DATA, ...) and never throws. An opened key stays open until RegCloseKey;
// kx::registry::Key does that for C++ callers.

#include <cstdint>

#include <kolvex/registry/RegistryTypes.h>

#pragma GCC visibility push(default)

namespace kx::registry {

struct SecurityAttributes {
    uint32_t nLength = sizeof(SecurityAttributes);
    void* pSecurityDescriptor = nullptr;
    int32_t bInheritHandle = 0;
};

int32_t RegOpenKeyEx(HKEY p_hKey, const char* p_sSubKey, uint32_t p_nOptions, uint32_t p_nSam,
                     HKEY* p_phResult);
int32_t RegCreateKeyEx(HKEY p_hKey, const char* p_sSubKey, uint32_t p_nReserved, const char* p_sClass,
                       uint32_t p_nOptions, uint32_t p_nSam, const SecurityAttributes* p_pSecurity,
                       HKEY* p_phResult, uint32_t* p_pnDisposition);
// On success the size holds the number of bytes written; a value larger than the buffer
// gives ERROR_MORE_DATA with the size it needs (the buffer is left alone). Without a
// buffer only the type and size are returned. The size of a text is that of its bytes in the
// code page; a text with a character the code page lacks is not read at all
// (ERROR_NO_UNICODE_TRANSLATION), so that no caller takes a '?' for part of a name.
int32_t RegQueryValueEx(HKEY p_hKey, const char* p_sValueName, uint32_t* p_pnReserved, uint32_t* p_pnType,
                        uint8_t* p_pData, uint32_t* p_pnSize);
int32_t RegSetValueEx(HKEY p_hKey, const char* p_sValueName, uint32_t p_nReserved, uint32_t p_nType,
                      const uint8_t* p_pData, uint32_t p_nSize);
int32_t RegDeleteValue(HKEY p_hKey, const char* p_sValueName);
// Refuses a key that still has subkeys (ERROR_ACCESS_DENIED); RegDeleteTree takes them too.
int32_t RegDeleteKey(HKEY p_hKey, const char* p_sSubKey);
int32_t RegDeleteTree(HKEY p_hKey, const char* p_sSubKey);
int32_t RegCloseKey(HKEY p_hKey);

} // namespace kx::registry

#pragma GCC visibility pop
