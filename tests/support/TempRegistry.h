#pragma once
// A fresh folder for one test with KOLVEX_REGISTRY pointing at a store inside it (not yet
// created); the store connection is dropped and the folder removed afterwards.

#include <cstdlib>
#include <filesystem>

#include "tests/support/TempDir.h"
#include <kolvex/registry/RegistryStore.h>

namespace kxtest {

class TempRegistry {
public:
    TempRegistry() : m_store(m_dir.Path() / "store" / "registry.db") {
        setenv("KOLVEX_REGISTRY", m_store.c_str(), 1);
    }
    ~TempRegistry() {
        kx::registry::RegistryStore::Instance().Reset();
        unsetenv("KOLVEX_REGISTRY");
    }
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

    const std::filesystem::path& Dir() const { return m_dir.Path(); }
    const std::filesystem::path& Store() const { return m_store; }

private:
    TempDir m_dir; // removed after the store is let go
    std::filesystem::path m_store;
};

} // namespace kxtest
