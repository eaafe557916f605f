#pragma once
// An open registry key that closes itself: the owner of one handle for C++ callers. Its
// own calls take UTF-8 names; it also receives handles from the single-byte Reg* calls.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <kolvex/registry/RegistryStore.h>
#include <kolvex/registry/RegistryTypes.h>

#pragma GCC visibility push(default)

namespace kx::registry {

class Key {
public:
    Key() = default;
    explicit Key(HKEY p_hKey) : m_hKey(p_hKey) {}
    ~Key() { Close(); }
    Key(Key&& p_other) noexcept : m_hKey(p_other.Release()) {}
    Key& operator=(Key&& p_other) noexcept;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    HKEY Get() const { return m_hKey; }
    explicit operator bool() const { return m_hKey != 0; }
    // Closes the key held and hands out the slot for a call that returns a new handle.
    HKEY* Receive();
    HKEY Release();
    void Close();

    static int32_t Open(HKEY p_hParent, std::string_view p_sPath, uint32_t p_nSam, Key& p_oKey);
    static int32_t Create(HKEY p_hParent, std::string_view p_sPath, uint32_t p_nSam, Key& p_oKey,
                          bool* p_pbCreated = nullptr);
    static int32_t DeleteTree(HKEY p_hParent, std::string_view p_sPath);

    int32_t Query(std::string_view p_sName, uint32_t& p_nType, std::string& p_sData) const;
    int32_t Set(std::string_view p_sName, uint32_t p_nType, std::string_view p_sData) const;
    int32_t DeleteValue(std::string_view p_sName) const;
    int32_t SubKeyNames(std::vector<std::string>& p_aNames) const;
    int32_t Values(std::vector<RegValue>& p_aValues) const;

private:
    HKEY m_hKey = 0;
};

} // namespace kx::registry

#pragma GCC visibility pop
