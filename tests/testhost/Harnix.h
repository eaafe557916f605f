#pragma once
// Runs Harnix as a user starts it: in a working folder of the test's own, with a script on
// standard input, on either backend (Qt offscreen, or headless), and its own registry store.

#include <cstdint>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "tests/support/TempDir.h"

extern char** environ;

namespace kxtest {

struct HarnixResult {
    int nStatus = -1; // -1 when it did not exit normally
    std::string sOut;
    std::string sErr;
};

enum class EBackend : uint8_t { ebHeadless, ebQt };

inline const char* BackendName(EBackend p_e) {
    return p_e == EBackend::ebHeadless ? "headless" : "qt";
}

class Harnix {
public:
    static std::filesystem::path Program() { return std::filesystem::path(KX_BIN_DIR) / "harnix"; }
    static std::filesystem::path BuiltInForm() { return std::filesystem::path(KX_BIN_DIR) / "frmTestHost.kxform"; }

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

    HarnixResult Spawn(std::vector<std::string> p_aArgs, const std::string& p_sInput,
                       std::map<std::string, std::string> p_mEnv = {}) const {
        const std::string in = (m_io.Path() / "stdin.txt").string();
        const std::string out = (m_io.Path() / "stdout.txt").string();
        const std::string err = (m_io.Path() / "stderr.txt").string();
        { std::ofstream(in, std::ios::binary) << p_sInput; }
        p_mEnv.try_emplace("QT_QPA_PLATFORM", "offscreen");
        p_mEnv.try_emplace("KOLVEX_REGISTRY", (m_io.Path() / "registry.db").string());
        if (!p_mEnv.contains("LSAN_OPTIONS")) {
            // Under LeakSanitizer: Qt's own block held at its end is not Harnix's leak.
            const char* lsan = std::getenv("LSAN_OPTIONS");
            std::string options = lsan != nullptr && *lsan != '\0' ? std::string(lsan) + ":" : std::string();
            p_mEnv["LSAN_OPTIONS"] = options + "suppressions=" KX_SOURCE_DIR "/tests/testhost/lsan-qt.supp";
        }
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string entry(*e);
            if (!p_mEnv.contains(entry.substr(0, entry.find('=')))) {
                env.push_back(entry);
            }
        }
        for (const auto& [name, value] : p_mEnv) {
            if (!value.empty()) {
                env.push_back(name + "=" + value);
            }
        }
        std::vector<char*> argv;
        for (auto& a : p_aArgs) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, Dir().c_str());
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        HarnixResult r;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            r.nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        r.sOut = ReadText(out);
        r.sErr = ReadText(err);
        return r;
    }

private:
    TempDir m_work;
    TempDir m_io;
};

// A 32-bit little-endian number of a file's bytes.
inline int32_t LongAt(const std::vector<unsigned char>& p_a, size_t p_nAt) {
    return static_cast<int32_t>(static_cast<uint32_t>(p_a.at(p_nAt)) | static_cast<uint32_t>(p_a.at(p_nAt + 1)) << 8 |
                                static_cast<uint32_t>(p_a.at(p_nAt + 2)) << 16 |
                                static_cast<uint32_t>(p_a.at(p_nAt + 3)) << 24);
}

} // namespace kxtest
