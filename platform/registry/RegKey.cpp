/*
 * Forwards key operations to the one RegistryStore, while Key owns the handle they go through.
 * Open and Create write the new handle into the slot that Receive hands out, and the member calls
 * then pass that handle on. Results are the store's codes, returned unchanged.
 */
#include <kolvex/registry/RegKey.h>

namespace kx::registry {

Key& Key::operator=(Key&& p_other) noexcept {
    // A move to itself must skip Close, or the key would lose the handle it is meant to keep.
    if (this != &p_other) {
        Close();
        m_hKey = p_other.Release();
    }
    return *this;
}

HKEY* Key::Receive() {
    Close();
    return &m_hKey;
}

HKEY Key::Release() {
    HKEY h = m_hKey;
    // With the field at 0, the destructor's Close leaves the handle to its new owner.
    m_hKey = 0;
    return h;
}

void Key::Close() {
    if (m_hKey != 0) {
        RegistryStore::Instance().Close(m_hKey);
        m_hKey = 0;
    }
}

int32_t Key::Open(HKEY p_hParent, std::string_view p_sPath, uint32_t p_nSam, Key& p_oKey) {
    // Receive closes what p_oKey held before the store runs, even if the open then fails, so
    // p_hParent must not be p_oKey's own handle.
    return RegistryStore::Instance().Open(p_hParent, p_sPath, p_nSam, *p_oKey.Receive());
}

int32_t Key::Create(HKEY p_hParent, std::string_view p_sPath, uint32_t p_nSam, Key& p_oKey,
                    bool* p_pbCreated) {
    bool created = false;
    int32_t rc = RegistryStore::Instance().Create(p_hParent, p_sPath, p_nSam, *p_oKey.Receive(), created);
    if (p_pbCreated != nullptr) {
        *p_pbCreated = created;
    }
    return rc;
}

int32_t Key::DeleteTree(HKEY p_hParent, std::string_view p_sPath) {
    return RegistryStore::Instance().DeleteKey(p_hParent, p_sPath, true);
}

int32_t Key::Query(std::string_view p_sName, uint32_t& p_nType, std::string& p_sData) const {
    return RegistryStore::Instance().QueryValue(m_hKey, p_sName, p_nType, p_sData);
}

int32_t Key::Set(std::string_view p_sName, uint32_t p_nType, std::string_view p_sData) const {
    return RegistryStore::Instance().SetValue(m_hKey, p_sName, p_nType, p_sData);
}

int32_t Key::DeleteValue(std::string_view p_sName) const {
    return RegistryStore::Instance().DeleteValue(m_hKey, p_sName);
}

int32_t Key::SubKeyNames(std::vector<std::string>& p_aNames) const {
    return RegistryStore::Instance().SubKeyNames(m_hKey, p_aNames);
}

int32_t Key::Values(std::vector<RegValue>& p_aValues) const {
    return RegistryStore::Instance().Values(m_hKey, p_aValues);
}

} // namespace kx::registry
