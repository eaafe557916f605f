#include "tools/kolvex-reg/CommandLine.h"

#include <sstream>

#include "tools/common/Commands.h"
#include <kolvex/automation/CaseFold.h>
#include <kolvex/registry/RegistryTypes.h>

namespace kolvex::regtool {

namespace {

// Compares whole words, so a list of "ve t" does not accept "v".
bool Takes(std::string_view p_sSwitches, std::string_view p_sName) {
    std::istringstream words{std::string(p_sSwitches)};
    std::string w;
    while (words >> w) {
        if (w == p_sName) {
            return true;
        }
    }
    return false;
}

// "v" for "/v", "-V" ...; empty when the word is no switch of the tool.
std::string SwitchName(const std::string& p_sWord) {
    if (p_sWord.size() < 2 || (p_sWord[0] != '/' && p_sWord[0] != '-')) {
        return {};
    }
    std::string name = kx::text::FoldCase(p_sWord.substr(1));
    for (const char* known : {"v", "ve", "t", "d", "f"}) {
        if (name == known) {
            return name;
        }
    }
    // An unknown word such as "/x" is no error here: the empty result makes ParseCommandLine keep
    // it as positional.
    return {};
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& p_aWords, std::string_view p_sSwitches) {
    CommandLine line;
    bool optionsEnded = false; // after "--" every word is positional
    for (size_t i = 0; i < p_aWords.size(); ++i) {
        const std::string& word = p_aWords[i];
        if (optionsEnded) {
            line.aPositional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word == "--help" || word == "-h" || word == "/?") {
            line.bHelp = true;
            continue;
        }
        std::string name = p_sSwitches.empty() ? std::string() : SwitchName(word);
        if (name.empty()) {
            // A "/" word may be a path; a "-" word is meant as an option.
            if (word.size() > 1 && word[0] == '-') {
                throw UsageError(kolvex::tools::UnexpectedWordText(word));
            }
            line.aPositional.push_back(word);
            continue;
        }
        if (!Takes(p_sSwitches, name)) {
            throw UsageError("the switch " + word + " does not apply here");
        }
        auto valueOf = [&]() -> std::string {
            if (i + 1 >= p_aWords.size()) {
                throw UsageError("the switch " + word + " needs a value");
            }
            return p_aWords[++i]; // whatever it looks like
        };
        auto once = [&](bool p_bSeen) {
            if (p_bSeen) {
                throw UsageError("the switch " + word + " is given twice");
            }
        };
        if (name == "v" || name == "ve") {
            if (line.sValueName) {
                throw UsageError("give either /v NAME or /ve, once");
            }
            line.sValueName = name == "v" ? valueOf() : std::string();
        } else if (name == "t") {
            once(line.sType.has_value());
            line.sType = valueOf();
        } else if (name == "d") {
            once(line.sData.has_value());
            line.sData = valueOf();
        } else {
            once(line.bForce);
            line.bForce = true;
        }
    }
    return line;
}

// The root matches in any letter case and comes back as its full name; the path keeps its case but
// loses empty parts. "hkcu\Software\\App\" gives the path "Software\App".
std::optional<KeyName> TryParseKeyName(const std::string& p_sKey) {
    size_t slash = p_sKey.find('\\');
    std::string root = kx::text::ToUpper(p_sKey.substr(0, slash));
    for (const auto& r : kx::registry::kPredefinedRoots) {
        // A text that starts with a backslash has an empty root, which must not match a root that
        // has no short name.
        if (root == r.sName || (!r.sShort.empty() && root == r.sShort)) {
            KeyName key{r.hKey, std::string(r.sName), {}};
            std::string rest = slash == std::string::npos ? std::string() : p_sKey.substr(slash + 1);
            std::istringstream parts(rest);
            std::string part;
            while (std::getline(parts, part, '\\')) {
                if (!part.empty()) {
                    key.sPath += (key.sPath.empty() ? "" : "\\") + part;
                }
            }
            return key;
        }
    }
    return std::nullopt;
}

KeyName ParseKeyName(const std::string& p_sKey) {
    auto key = TryParseKeyName(p_sKey);
    if (!key) {
        throw UsageError("\"" + p_sKey +
                         "\" is not a registry key (it must begin with a root such as "
                         "HKEY_CURRENT_USER or HKCU)");
    }
    return *key;
}

} // namespace kolvex::regtool
