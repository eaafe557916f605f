#pragma once
// Command-line conventions shared by the tools and Harnix: every message on stderr as
// "PROG: error: TEXT" (warning, note), usage mistakes with status 2 and a pointer to --help,
// unknown options named.

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex::tools {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// One message line on stderr: "PROG: KIND: TEXT".
inline void Say(std::string_view p_sTool, std::string_view p_sKind, std::string_view p_sText) {
    std::cerr << p_sTool << ": " << p_sKind << ": " << p_sText << '\n';
}

// An operation failed: the message, status 1.
inline int Error(std::string_view p_sTool, std::string_view p_sText) {
    Say(p_sTool, "error", p_sText);
    return kExitFailed;
}

// A mistake in how the tool was called: the message, where help is ("PROG COMMAND --help"
// when p_sCommand is given), status 2.
inline int UsageError(std::string_view p_sTool, std::string_view p_sText, std::string_view p_sCommand = {}) {
    Say(p_sTool, "error", p_sText);
    std::cerr << "Run '" << p_sTool << (p_sCommand.empty() ? "" : " ") << p_sCommand
              << " --help' for more information.\n";
    return kExitUsage;
}

// A word the command line does not take: an option by its name, else the word itself.
inline std::string UnexpectedWordText(const std::string& p_sWord) {
    if (p_sWord.size() > 1 && p_sWord[0] == '-') {
        return "unknown option " + p_sWord.substr(0, p_sWord.find('='));
    }
    return "unexpected argument \"" + p_sWord + "\"";
}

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

// "(the commands are show, load and save)"
inline std::string CommandsText(const std::vector<std::string>& p_aCommands) {
    std::string list;
    for (size_t i = 0; i < p_aCommands.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == p_aCommands.size() ? " and " : ", ") + p_aCommands[i];
    }
    return "(the commands are " + list + ")";
}

// Says so, naming the commands; status 2.
inline int ReportUnknownCommand(const std::string& p_sTool, const std::string& p_sWord,
                                const std::vector<std::string>& p_aCommands) {
    return UsageError(p_sTool, "unknown command \"" + p_sWord + "\" " + CommandsText(p_aCommands));
}

} // namespace kolvex::tools
