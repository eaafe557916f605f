#pragma once
// Command-line conventions shared by the tools that take a command word.

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace kolvex::tools {

// The first word that is not an option names the command; gives it back when it is none
// of the tool's commands.
inline std::optional<std::string> UnknownCommand(int argc, char** argv, const std::vector<std::string>& p_aCommands) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.empty() || arg[0] != '-') {
            if (std::find(p_aCommands.begin(), p_aCommands.end(), arg) == p_aCommands.end()) {
                return arg;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Says so on stderr, naming the commands; the caller exits with the usage status.
inline void ReportUnknownCommand(const std::string& p_sTool, const std::string& p_sWord,
                                 const std::vector<std::string>& p_aCommands) {
    std::string list;
    for (size_t i = 0; i < p_aCommands.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == p_aCommands.size() ? " and " : ", ") + p_aCommands[i];
    }
    std::cerr << p_sTool << ": unknown command \"" << p_sWord << "\" (the commands are " << list << ")\n"
              << "Run with --help for more information.\n";
}

} // namespace kolvex::tools
