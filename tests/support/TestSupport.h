#pragma once
// Small helpers shared by the test programs: errors, environment, temporary folders.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <unistd.h>

#include "tests/support/ErrorOf.h"
#include "tests/support/TempDir.h"

namespace kxtest {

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

} // namespace kxtest
