/*
 * Turns the text of a script into a list of checked actions. ReadScript takes the text line by
 * line, has SplitWords cut each line into words, looks the first word up in the table of shapes,
 * and uses the entry to check the argument count and any number. KeyByName resolves the key names
 * of press at the same time, so the finished action already carries a key code and shift bits. A
 * bad line ends the whole read with a ScriptError that carries its line number, and no partial
 * list is returned.
 */
#include "testhost/Script.h"

#include <cctype>
#include <charconv>
#include <map>

namespace kolvex {

namespace {

// What ReadScript checks an action against. nArgs leaves out the action's own name, so
// "header-drag Name 3" has nArgs 2. The count must match exactly.
struct Shape {
    EAction eAction;
    size_t nArgs;
    bool bNumberLast; // the last argument is a whole number
};

const std::map<std::string, Shape, std::less<>>& Shapes() {
    static const std::map<std::string, Shape, std::less<>> shapes{
        {"header-rightclick", {EAction::eaHeaderRightClick, 1, false}},
        {"header-leftdown", {EAction::eaHeaderLeftDown, 1, false}},
        {"header-resize", {EAction::eaHeaderResize, 2, true}},
        {"header-drag", {EAction::eaHeaderDrag, 2, true}},
        {"menu", {EAction::eaMenu, 1, false}},
        {"menu-dismiss", {EAction::eaMenuDismiss, 0, false}},
        {"tick", {EAction::eaTick, 2, false}},
        {"untick", {EAction::eaUntick, 2, false}},
        {"select", {EAction::eaSelect, 2, false}},
        {"click", {EAction::eaClick, 1, false}},
        {"type", {EAction::eaType, 2, false}},
        {"key", {EAction::eaKey, 2, true}},
        {"press", {EAction::eaPress, 2, false}},
        {"properties", {EAction::eaProperties, 0, false}},
        {"tab", {EAction::eaTab, 1, false}},
        {"close", {EAction::eaClose, 0, false}},
        {"dump", {EAction::eaDump, 0, false}},
        {"dump-model", {EAction::eaDumpModel, 0, false}},
        {"screenshot", {EAction::eaScreenshot, 1, false}},
        {"dump-window", {EAction::eaDumpWindow, 0, false}},
        {"file", {EAction::eaFile, 1, false}},
        {"file-cancel", {EAction::eaFileCancel, 0, false}},
    };
    return shapes;
}

// What the number of an action stands for, as its messages name it.
const char* NumberName(EAction p_eAction) {
    // Only actions with bNumberLast get here; besides the two header actions that is key, so the
    // default names a key code. A new action with a number of another meaning needs its own case.
    switch (p_eAction) {
    case EAction::eaHeaderResize:
        return "the width";
    case EAction::eaHeaderDrag:
        return "the position";
    default:
        return "the key code";
    }
}

[[noreturn]] void Bad(int32_t p_nLine, const std::string& p_sWhy) {
    throw ScriptError("line " + std::to_string(p_nLine) + ": " + p_sWhy);
}

} // namespace

std::vector<std::string> SplitWords(const std::string& p_sLine, int32_t p_nLine) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word being non-empty, so that a pair of quotes with nothing between them
    // still counts as a word: type Name "" has three words, the last one empty.
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < p_sLine.size(); ++i) {
        char c = p_sLine[i];
        // Between single quotes a backslash is an ordinary character; only the next single quote
        // ends the run.
        if (quote == '\'') {
            if (c == '\'') {
                quote = 0;
            } else {
                word += c;
            }
        } else if (quote == '"') {
            if (c == '"') {
                quote = 0;
            } else if (c == '\\' && i + 1 < p_sLine.size() &&
                       std::string_view("\"\\$`").find(p_sLine[i + 1]) != std::string_view::npos) {
                // Steps over the backslash and keeps the character after it. Before a character
                // outside the four in the set the backslash stays, so "C:\dir" in double quotes
                // keeps it.
                word += p_sLine[++i];
            } else {
                word += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\r') {
            // A run of blanks ends a word once and adds no empty ones. The carriage return counts
            // as a blank, so lines with Windows line ends split the same way.
            if (inWord) {
                words.push_back(std::move(word));
                // A string that was moved from has an unspecified value, so it is cleared before
                // the next word is collected.
                word.clear();
                inWord = false;
            }
        } else if (c == '\'' || c == '"') {
            // Opening a quote does not end the word: a"b c"d gives the single word ab cd.
            quote = c;
            inWord = true;
        } else if (c == '\\') {
            if (i + 1 >= p_sLine.size()) {
                Bad(p_nLine, "a backslash ends the line");
            }
            word += p_sLine[++i];
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quote != 0) {
        Bad(p_nLine, std::string("the quote ") + quote + " is not closed");
    }
    // The last word has no blank after it to push it.
    if (inWord) {
        words.push_back(std::move(word));
    }
    return words;
}

// Takes the shift names off the front one by one, then looks up what is left. "Shift+F10" gives
// shift 1 and code 121; "Alt+Ctrl+Up" gives shift 4|2 = 6 and code 38. On false the key code is
// untouched, but the shift value may already hold the prefixes read so far.
bool KeyByName(const std::string& p_sName, int16_t& p_nKeyCode, int16_t& p_nShift) {
    static const std::map<std::string, int16_t, std::less<>> keys{
        {"up", 38}, {"down", 40}, {"left", 37}, {"right", 39}, {"menu", 93},
    };
    static const std::map<std::string, int16_t, std::less<>> shifts{{"shift", 1}, {"ctrl", 2}, {"alt", 4}};
    std::string lower;
    for (char c : p_sName) {
        // The cast matters: tolower is undefined for a negative char, which a non-ASCII byte can
        // be.
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    p_nShift = 0;
    size_t at = 0;
    for (size_t plus = lower.find('+'); plus != std::string::npos; plus = lower.find('+', at)) {
        auto it = shifts.find(std::string_view(lower).substr(at, plus - at));
        if (it == shifts.end()) {
            return false;
        }
        p_nShift = static_cast<int16_t>(p_nShift | it->second);
        at = plus + 1;
    }
    const std::string_view key = std::string_view(lower).substr(at);
    if (auto it = keys.find(key); it != keys.end()) {
        p_nKeyCode = it->second;
        return true;
    }
    int f = 0;
    // The number must fill the rest of the name and lie in 1 to 12, so "f", "f1x", "f0" and "f13"
    // are all refused.
    if (key.size() >= 2 && key[0] == 'f') {
        auto [end, ec] = std::from_chars(key.data() + 1, key.data() + key.size(), f);
        if (ec == std::errc() && end == key.data() + key.size() && f >= 1 && f <= 12) {
            // F1 to F12 have the consecutive key codes 112 to 123.
            p_nKeyCode = static_cast<int16_t>(111 + f);
            return true;
        }
    }
    return false;
}

std::vector<ScriptAction> ReadScript(std::istream& p_oIn) {
    std::vector<ScriptAction> actions;
    std::string line;
    int32_t n = 0;
    while (std::getline(p_oIn, line)) {
        ++n;
        // A comment may hold anything, an unfinished quote too.
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        std::vector<std::string> words = SplitWords(line, n);
        if (words.empty()) {
            continue;
        }
        auto it = Shapes().find(words[0]);
        if (it == Shapes().end()) {
            Bad(n, "unknown action \"" + words[0] + "\"");
        }
        const Shape& shape = it->second;
        if (words.size() - 1 != shape.nArgs) {
            Bad(n, words[0] + " takes " + std::to_string(shape.nArgs) + " argument(s), not " +
                       std::to_string(words.size() - 1));
        }
        ScriptAction a{n, shape.eAction, {words.begin() + 1, words.end()}, 0};
        if (shape.bNumberLast) {
            const std::string& s = a.aArgs.back();
            // from_chars takes no leading blank or plus sign and ignores the locale. For a number
            // that is too large it still moves end past all the digits, which is how the next test
            // tells "99999999999" from "12px". A negative number falls through to the general
            // message.
            auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), a.nNumber);
            const bool digitsOnly = end == s.data() + s.size();
            if (digitsOnly && ec == std::errc::result_out_of_range && s[0] != '-') {
                Bad(n, std::string(NumberName(shape.eAction)) + " " + s + " is too large for " + words[0] +
                           " (at most 2147483647)");
            }
            if (ec != std::errc() || !digitsOnly || a.nNumber < 0) {
                Bad(n, words[0] + " needs a whole number of 0 or more (" + NumberName(shape.eAction) + "), not \"" +
                           s + "\"");
            }
        }
        // The key name is replaced by its code here, so press carries its key in nNumber just as
        // key does.
        if (a.eAction == EAction::eaPress) {
            int16_t code = 0;
            if (!KeyByName(a.aArgs[1], code, a.nShift)) {
                Bad(n, "press knows no key \"" + a.aArgs[1] +
                           "\" (Up, Down, Left, Right, Menu or F1 to F12, after Shift+, Ctrl+ or Alt+)");
            }
            a.nNumber = code;
        }
        actions.push_back(std::move(a));
    }
    // The loop ends the same way at the end of the text and on a read error; without this test a
    // script cut short would pass as complete.
    if (p_oIn.bad()) {
        throw ScriptError("the script could not be read");
    }
    return actions;
}

} // namespace kolvex
