#pragma once
// Small helpers shared by the test programs.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <unistd.h>

#include "platform/automation/AutomationError.h"

namespace kxtest {

// The number of the automation error the call raises, 0 when it raises none.
inline int32_t ErrorOf(const std::function<void()>& p_fn, std::string* p_pDescription = nullptr) {
    try {
        p_fn();
    } catch (const kx::AutomationError& e) {
        if (p_pDescription != nullptr) {
            *p_pDescription = e.Description();
        }
        return e.Number();
    }
    return 0;
}

// Sets (or, given none, unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* p_sName, const char* p_sValue) : m_sName(p_sName) {
        if (const char* old = std::getenv(p_sName)) {
            m_sOld = old;
        }
        if (p_sValue != nullptr) {
            setenv(p_sName, p_sValue, 1);
        } else {
            unsetenv(p_sName);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        if (m_sOld) {
            setenv(m_sName.c_str(), m_sOld->c_str(), 1);
        } else {
            unsetenv(m_sName.c_str());
        }
    }

private:
    std::string m_sName;
    std::optional<std::string> m_sOld;
};

// A fresh folder of its own, removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kolvex-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        m_oPath = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_oPath, ec);
    }
    const std::filesystem::path& Path() const { return m_oPath; }
    std::string File(const std::string& p_sName) const { return (m_oPath / p_sName).string(); }

private:
    std::filesystem::path m_oPath;
};

} // namespace kxtest
