#pragma once
// The command line of one kolvex-reg subcommand: the switches that registry tools know
// (/v NAME, /ve, /t TYPE, /d DATA, /f, also written with "-", any letter case) and the
// positional words, and the KEY notation (a root, full or short, and a key path).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex::regtool {

// A mistake in how the tool was called: exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CommandLine {
    std::vector<std::string> aPositional;
    std::optional<std::string> sValueName; // /v NAME; "" for /ve
    std::optional<std::string> sType;      // /t
    std::optional<std::string> sData;      // /d
    bool bForce = false;                   // /f
    bool bHelp = false;                    // --help, -h or /?
};

// p_sSwitches lists the switches the subcommand takes ("v ve t d f"); with none every "/"
// word is positional. Another word that begins with "-" is an unknown option (a usage
// error), except after "--", which ends the options.
CommandLine ParseCommandLine(const std::vector<std::string>& p_aWords, std::string_view p_sSwitches);

struct KeyName {
    int32_t hRoot = 0;
    std::string sRootName; // the full name, as files and listings write it
    std::string sPath;     // below the root, without empty parts
    std::string Full() const { return sPath.empty() ? sRootName : sRootName + "\\" + sPath; }
};

// A root name alone or followed by a backslash and a key path; an unknown root is a usage error.
KeyName ParseKeyName(const std::string& p_sKey);
std::optional<KeyName> TryParseKeyName(const std::string& p_sKey);

} // namespace kolvex::regtool
