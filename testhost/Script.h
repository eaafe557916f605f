#pragma once
// A scripted user's actions as Harnix reads them: one action a line, its words split as a
// shell splits them (quotes keep spaces, a backslash keeps the next character), a line whose
// first word begins with '#' and an empty line skipped. Every action is checked when the
// script is read, so a mistyped line fails before anything has run.

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kolvex {

enum class EAction : uint8_t {
    eaHeaderRightClick,
    eaHeaderLeftDown,
    eaHeaderResize,
    eaHeaderDrag,
    eaMenu,
    eaMenuDismiss,
    eaTick,
    eaUntick,
    eaSelect,
    eaClick,
    eaType,
    eaKey,
    eaProperties,
    eaTab,
    eaClose,
    eaDump,
    eaDumpModel,
    eaScreenshot,
    eaDumpWindow,
    eaFile,
    eaFileCancel,
};

struct ScriptAction {
    int32_t nLine = 0;
    EAction eAction = EAction::eaDump;
    std::vector<std::string> aArgs;
    int32_t nNumber = 0; // the width, position or key code of the actions that take one
};

// A script that cannot be read: its message names the line.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The words of one line; raises ScriptError for an unfinished quote.
std::vector<std::string> SplitWords(const std::string& p_sLine, int32_t p_nLine);
// Every action of the script, in order; raises ScriptError naming the first bad line.
std::vector<ScriptAction> ReadScript(std::istream& p_oIn);

} // namespace kolvex
