#pragma once
// A fresh folder for one test with KOLVEX_REGISTRY pointing at a store inside it (not yet
// created); the store connection is dropped and the folder removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/registry/RegistryStore.h"

namespace kxtest {

class TempRegistry {
public:
    TempRegistry() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kolvex-test-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_dir = tmpl;
        m_store = m_dir / "store" / "registry.db";
        setenv("KOLVEX_REGISTRY", m_store.c_str(), 1);
    }
    ~TempRegistry() {
        kx::registry::RegistryStore::Instance().Reset();
        unsetenv("KOLVEX_REGISTRY");
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

    const std::filesystem::path& Dir() const { return m_dir; }
    const std::filesystem::path& Store() const { return m_store; }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_store;
};

} // namespace kxtest
