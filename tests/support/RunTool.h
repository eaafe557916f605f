#pragma once
// Runs a built program with its output caught in files, no shell in between.

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "tests/support/TempDir.h"
#include "tests/support/WaitChild.h"

extern char** environ;

namespace kxtest {

struct ToolResult {
    int nStatus = -1;   // the exit status; -1 when the program did not exit normally
    std::string sOut;
    std::string sErr;
};

// Where and how a program runs: its working folder (the test's own by default) and
// changes to its environment (a variable set, or with an empty value removed).
struct RunPlace {
    std::filesystem::path oWorkDir;
    std::map<std::string, std::string> mEnv;
    // Called with the program's process id while it runs (to signal it, say).
    std::function<void(pid_t)> fnWhileRunning{};
    // How long the program may run, from its start, before it is killed and the test fails.
    std::chrono::milliseconds oLimit = kChildLimit;
};

// Runs p_sExe with p_aArgs and p_sInput on its standard input; the files for standard
// input, output and error are made in p_oFolder.
inline ToolResult RunTool(const std::string& p_sExe, const std::vector<std::string>& p_aArgs,
                          const std::filesystem::path& p_oFolder, const std::string& p_sInput = "",
                          const RunPlace& p_oPlace = {}) {
    const std::string in = (p_oFolder / "stdin.txt").string();
    const std::string out = (p_oFolder / "stdout.txt").string();
    const std::string err = (p_oFolder / "stderr.txt").string();
    { std::ofstream(in, std::ios::binary) << p_sInput; }
    std::vector<std::string> args{p_sExe};
    args.insert(args.end(), p_aArgs.begin(), p_aArgs.end());
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry(*e);
        if (!p_oPlace.mEnv.contains(entry.substr(0, entry.find('=')))) {
            env.push_back(std::move(entry));
        }
    }
    for (const auto& [name, value] : p_oPlace.mEnv) {
        if (!value.empty()) {
            env.push_back(name + "=" + value);
        }
    }
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!p_oPlace.oWorkDir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, p_oPlace.oWorkDir.c_str());
    }
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ToolResult r;
    if (posix_spawn(&pid, p_sExe.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        const auto started = std::chrono::steady_clock::now();
        if (p_oPlace.fnWhileRunning) {
            p_oPlace.fnWhileRunning(pid);
        }
        int status = 0;
        const bool ended =
            WaitChild(pid, &status, std::filesystem::path(p_sExe).filename().string(), p_oPlace.oLimit, started);
        r.nStatus = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    r.sOut = ReadText(out);
    r.sErr = ReadText(err);
    return r;
}

} // namespace kxtest
