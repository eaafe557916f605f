#pragma once
// Runs Harnix as a user starts it: in a working folder of the test's own, with a script on
// standard input, on either backend (Qt offscreen, or headless), and its own registry store.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"

namespace kxtest {

using HarnixResult = ToolResult;

enum class EBackend : uint8_t { ebHeadless, ebQt };

inline const char* BackendName(EBackend p_e) {
    return p_e == EBackend::ebHeadless ? "headless" : "qt";
}

class Harnix {
public:
    static std::filesystem::path Program() { return std::filesystem::path(KX_BIN_DIR) / "harnix"; }
    static std::filesystem::path BuiltInForm() {
        return std::filesystem::path(KX_BIN_DIR) / "frmTestHost.kxform";
    }

    // The working folder, empty until Harnix writes into it.
    const std::filesystem::path& Dir() const { return m_work.Path(); }

    // Runs Harnix in the working folder; p_mEnv sets (or, with an empty value, removes)
    // variables of its environment.
    HarnixResult Run(EBackend p_eBackend, std::vector<std::string> p_aArgs, const std::string& p_sScript,
                     const std::map<std::string, std::string>& p_mEnv = {}) const {
        std::vector<std::string> args{Program().string()};
        if (p_eBackend == EBackend::ebHeadless) {
            args.emplace_back("--headless");
        }
        args.insert(args.end(), p_aArgs.begin(), p_aArgs.end());
        args.emplace_back("--script");
        args.emplace_back("-");
        return Spawn(args, p_sScript, p_mEnv);
    }

    // p_fnWhileRunning, when given, is called with Harnix's process id while it runs.
    HarnixResult Spawn(std::vector<std::string> p_aArgs, const std::string& p_sInput,
                       std::map<std::string, std::string> p_mEnv = {},
                       std::function<void(pid_t)> p_fnWhileRunning = {}) const {
        p_mEnv.try_emplace("QT_QPA_PLATFORM", "offscreen");
        p_mEnv.try_emplace("KOLVEX_REGISTRY", (m_io.Path() / "registry.db").string());
        // A form the user designed is kept there: the test's own, never the user's.
        p_mEnv.try_emplace("XDG_DATA_HOME", (m_io.Path() / "data").string());
        const std::string exe = p_aArgs.front();
        const std::vector<std::string> args(p_aArgs.begin() + 1, p_aArgs.end());
        return RunTool(exe, args, m_io.Path(), p_sInput, {Dir(), std::move(p_mEnv), std::move(p_fnWhileRunning)});
    }

private:
    TempDir m_work;
    TempDir m_io;
};

// How often a text occurs in another.
inline int Count(const std::string& p_sIn, const std::string& p_sWhat) {
    int n = 0;
    for (size_t at = p_sIn.find(p_sWhat); at != std::string::npos; at = p_sIn.find(p_sWhat, at + 1)) {
        ++n;
    }
    return n;
}

// A 32-bit little-endian number of a file's bytes.
inline int32_t LongAt(const std::vector<unsigned char>& p_a, size_t p_nAt) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(p_a.at(p_nAt)) | static_cast<uint32_t>(p_a.at(p_nAt + 1)) << 8 |
        static_cast<uint32_t>(p_a.at(p_nAt + 2)) << 16 | static_cast<uint32_t>(p_a.at(p_nAt + 3)) << 24);
}

} // namespace kxtest
