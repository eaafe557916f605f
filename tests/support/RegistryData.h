#pragma once
// The raw bytes of a registry value as the store holds them, read past the add-on's own
// calls; "<missing>" when the key or the value is not there.

#include <cstdint>
#include <string>

#include <kolvex/registry/RegKey.h>

namespace kxtest {

inline std::string RegistryData(kx::registry::HKEY p_hRoot, const std::string& p_sKey, const std::string& p_sName,
                                uint32_t* p_pnType = nullptr) {
    kx::registry::Key k;
    uint32_t type = 0;
    std::string data;
    if (kx::registry::Key::Open(p_hRoot, p_sKey, kx::registry::KEY_READ, k) != 0 ||
        k.Query(p_sName, type, data) != 0) {
        return "<missing>";
    }
    if (p_pnType != nullptr) {
        *p_pnType = type;
    }
    return data;
}

} // namespace kxtest
