#pragma once
// A CLI11 command line parsed by the tools' conventions (tools/common/Commands.h): help and
// version on stdout with status 0, a mistake as one "PROG: error: ..." line with status 2,
// an unknown option by its name.

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/common/Commands.h"

namespace kolvex::tools {

// Gives back the status to exit with, or none when the program goes on.
inline std::optional<int> ParseArguments(CLI::App& p_oApp, int argc, char** argv) {
    // Words no option takes are collected rather than refused, so that they can be named.
    p_oApp.allow_extras();
    for (CLI::App* sub : p_oApp.get_subcommands([](CLI::App*) { return true; })) {
        sub->allow_extras();
    }
    const std::string tool = p_oApp.get_name();
    try {
        p_oApp.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            return p_oApp.exit(e); // --help, --version
        }
        // An unknown word is the first mistake to name: what is missing may be behind it.
        if (const std::vector<std::string> extras = p_oApp.remaining(true); !extras.empty()) {
            return UsageError(tool, UnexpectedWordText(extras.front()));
        }
        std::vector<std::string> commands;
        for (const CLI::App* sub : p_oApp.get_subcommands([](CLI::App*) { return true; })) {
            commands.push_back(sub->get_name());
        }
        if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr && !commands.empty() &&
            p_oApp.get_subcommands().empty()) {
            return UsageError(tool, "missing command " + CommandsText(commands));
        }
        return UsageError(tool, e.what());
    }
    if (const std::vector<std::string> extras = p_oApp.remaining(true); !extras.empty()) {
        return UsageError(tool, UnexpectedWordText(extras.front()));
    }
    return std::nullopt;
}

} // namespace kolvex::tools
