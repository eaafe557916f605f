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
    eaPress,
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
    int16_t nShift = 0;  // press: the shift keys held (1 Shift, 2 Ctrl, 4 Alt)
};

// A script that cannot be read: its message names the line.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The words of one line; raises ScriptError for an unfinished quote.
std::vector<std::string> SplitWords(const std::string& p_sLine, int32_t p_nLine);
// A key as press names it ("Shift+F10", "Menu", "Alt+Up"): its key code and shift keys;
// false for a name it does not know.
bool KeyByName(const std::string& p_sName, int16_t& p_nKeyCode, int16_t& p_nShift);
// Every action of the script, in order; raises ScriptError naming the first bad line.
std::vector<ScriptAction> ReadScript(std::istream& p_oIn);

} // namespace kolvex
