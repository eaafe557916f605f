#pragma once
// The registry store: the process's one connection to the SQLite file that holds the key
// tree, and its table of open key handles. Names cross here as UTF-8 and compare without
// regard to case; value data are bytes, and those of the text types (IsTextType) UTF-8
// text, kept whole whatever the ANSI code page can carry. Every call returns a registry
// result code.
//
// The file is KOLVEX_REGISTRY, else $XDG_CONFIG_HOME/kolvex/registry.db, else
// ~/.config/kolvex/registry.db, looked up on every call so that a changed setting takes
// effect at once. A read of a store that does not exist finds nothing and creates nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <kolvex/registry/RegistryTypes.h>

#pragma GCC visibility push(default)

namespace kx::registry {

struct RegValue {
    std::string sName;
    uint32_t nType = REG_NONE;
    std::string sData;
};

class RegistryStore {
public:
    static RegistryStore& Instance();
    // The store file that the current environment names.
    static std::string CurrentPath();

    // A key path is backslash-separated; empty parts are skipped, an empty path names the
    // parent itself.
    int32_t Open(HKEY p_hParent, std::string_view p_sPath, uint32_t p_nSam, HKEY& p_hResult);
    int32_t Create(HKEY p_hParent, std::string_view p_sPath, uint32_t p_nSam, HKEY& p_hResult,
                   bool& p_bCreated);
    int32_t Close(HKEY p_hKey);
    int32_t QueryValue(HKEY p_hKey, std::string_view p_sName, uint32_t& p_nType, std::string& p_sData);
    // Text data that are not UTF-8 are refused (ERROR_INVALID_PARAMETER).
    int32_t SetValue(HKEY p_hKey, std::string_view p_sName, uint32_t p_nType, std::string_view p_sData);
    int32_t DeleteValue(HKEY p_hKey, std::string_view p_sName);
    // Without p_bTree a key that has subkeys is refused (5), as the platform does.
    int32_t DeleteKey(HKEY p_hParent, std::string_view p_sPath, bool p_bTree);
    // Subkey names in name order; values in the order they were first written.
    int32_t SubKeyNames(HKEY p_hKey, std::vector<std::string>& p_aNames);
    int32_t Values(HKEY p_hKey, std::vector<RegValue>& p_aValues);

    // Runs p_fnChanges, which makes its changes through the calls of this store, as one
    // transaction: all of them are kept when it returns ERROR_SUCCESS, none otherwise (its
    // result is returned).
    int32_t InOneTransaction(const std::function<int32_t()>& p_fnChanges);

    // How many keys this process holds open (for leak checks).
    size_t OpenHandles();
    // Closes the connection and forgets every open handle.
    void Reset();

    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

private:
    RegistryStore();
    ~RegistryStore();

    struct [[gnu::visibility("hidden")]] Impl; // not exported
    std::unique_ptr<Impl> m_oImpl;
};

} // namespace kx::registry

#pragma GCC visibility pop
