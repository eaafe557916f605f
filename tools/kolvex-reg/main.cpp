// kolvex-reg: reads and changes the registry store that Kolvex uses, with the command
// syntax of the usual registry tool, and shows what a registry location resolves to.

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/Commands.h"
#include "tools/kolvex-reg/Commands.h"
#include <kolvex/registry/RegistryStore.h>

namespace {

using namespace kolvex::regtool;

// Runs one subcommand per call, picked by the first word from a table whose rows hold the name,
// accepted switches, help texts and handler. main passes the words after the name, with the row's
// switch list, to ParseCommandLine and hands the resulting CommandLine to the handler, whose
// return value becomes the exit status. The same rows feed the general help and the per-command
// help, so a new subcommand needs a row here and no change in main. Exceptions from parsing or
// running are turned into a message and a status in main.
struct Command {
    std::string_view sName;
    std::string_view sSwitches; // those it takes; with none every word is positional
    std::string_view sUsage;
    std::string_view sHelp;
    int (*fnRun)(const CommandLine&);
};

// One line per subcommand.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands{
        {"add", "v ve t d f", "add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]",
         "Creates KEY and, with /v, /ve, /t or /d, writes a value (without /v the unnamed one).\n"
         "TYPE is REG_SZ (default), REG_EXPAND_SZ, REG_DWORD (decimal or 0x hexadecimal data) or\n"
         "REG_BINARY (hexadecimal digits). Texts are stored with a terminating zero byte. A value that\n"
         "exists is left alone (status 1) unless /f is given.",
         RunAdd},
        {"query", "v ve", "query KEY [/v NAME | /ve]",
         "Prints a value, or all values and the subkeys of KEY, as NAME    TYPE    DATA lines.", RunQuery},
        {"delete", "v ve f", "delete KEY [/v NAME | /ve] /f",
         "Deletes a value, or KEY with all its subkeys. Nothing is deleted without /f.", RunDelete},
        {"import", "", "import FILE.reg",
         "Applies a registry editor file (REGEDIT4 or version 5.00 on its first line; UTF-8 or UTF-16\n"
         "with a byte-order mark), including [-KEY] and \"name\"=- deletions. Lines starting with ; or #\n"
         "are comments, and so is ; after a value. The whole file is checked first and then applied in\n"
         "one transaction: a file with an error, or a change the store refuses, changes nothing, and\n"
         "the message names the line.",
         RunImport},
        {"export", "", "export KEY FILE.reg",
         "Writes KEY with all its subkeys to a registry editor file as the registry editor writes\n"
         "one: version 5.00, in UTF-16LE with a byte-order mark, CR LF line ends. Import reads it\n"
         "back to the same keys and values. In quoted names \\n, \\r and \\0 stand for\n"
         "a line feed, a carriage return and a zero character; a key with such a name is written\n"
         "as [\"ROOT\\\\PATH\"] with the same escapes.",
         RunExport},
        {"resolve", "", "resolve LOCATION",
         "Prints the file path that the add-on gets from the registry location ROOT\\KEY PATH\\VALUE\n"
         "(ROOT one of the full root names, any letter case; no abbreviations); an empty line and\n"
         "status 1 when there is none, also for a text that the ANSI code page cannot carry.",
         RunResolve},
    };
    return commands;
}

// Shared by the general and the per-command help so that the two can't drift apart.
constexpr std::string_view kExitStatus =
    "Exit status: 0 done, 1 key or value missing or the operation failed, 2 usage error.\n";

void PrintHelp(std::ostream& p_out) {
    p_out << "Usage: kolvex-reg COMMAND ARGUMENTS\n\n"
             "Reads and changes the Kolvex registry store, "
          << kx::registry::RegistryStore::CurrentPath()
          << "\n(the file KOLVEX_REGISTRY names, else $XDG_CONFIG_HOME/kolvex/registry.db).\n\nCommands:\n";
    // Just the usage line of each row appears here; the longer sHelp is printed for COMMAND
    // --help.
    for (const auto& c : Commands()) {
        p_out << "  kolvex-reg " << c.sUsage << "\n";
    }
    p_out << "\nKEY is a root, alone or followed by \\ and a key path. Roots: HKEY_CLASSES_ROOT (HKCR),\n"
             "HKEY_CURRENT_USER (HKCU), HKEY_LOCAL_MACHINE (HKLM), HKEY_USERS (HKU), HKEY_CURRENT_CONFIG\n"
             "(HKCC), HKEY_DYN_DATA; any letter case. Switches are /v /ve /t /d /f, also written with -,\n"
             "in any letter case; the word after /v, /t or /d is always its value.\n"
             "Texts are stored as given (Unicode); only the add-on's own registry calls see them in the\n"
             "ANSI code page. 'kolvex-reg COMMAND --help' describes one command; --version prints the\n"
             "version.\n\n"
          << kExitStatus;
}

int UsageFailure(const std::string& p_sMessage, std::string_view p_sCommand = {}) {
    return kolvex::tools::UsageError(kTool, p_sMessage, p_sCommand);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    std::vector<std::string> names;
    for (const auto& c : Commands()) {
        names.emplace_back(c.sName);
    }
    if (words.empty()) {
        return UsageFailure("missing command " + kolvex::tools::CommandsText(names));
    }
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "/?" || words[0] == "help") {
        PrintHelp(std::cout);
        return 0;
    }
    if (words[0] == "--version") {
        std::cout << "kolvex-reg " << KOLVEX_VERSION << "\n";
        return 0;
    }
    if (words[0].size() > 1 && words[0][0] == '-') {
        return UsageFailure(kolvex::tools::UnexpectedWordText(words[0]));
    }
    for (const auto& c : Commands()) {
        if (words[0] != c.sName) {
            continue;
        }
        try {
            CommandLine line = ParseCommandLine({words.begin() + 1, words.end()}, c.sSwitches);
            if (line.bHelp) {
                std::cout << "Usage: kolvex-reg " << c.sUsage << "\n\n" << c.sHelp << "\n\n" << kExitStatus;
                return 0;
            }
            return c.fnRun(line);
        } catch (const UsageError& e) {
            return UsageFailure(std::string(c.sName) + ": " + e.what(), c.sName);
        } catch (const std::exception& e) {
            return Failed(std::string(c.sName) + ": " + e.what());
        }
    }
    return kolvex::tools::ReportUnknownCommand(kTool, words[0], names);
}
