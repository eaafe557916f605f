#pragma once
// Where an error goes that has no caller left to take it: a control failing while its form
// unloads or goes (a user control's Terminate), or while the container stores it (its
// WriteProperties), and what a window procedure or a timer callback of the system could not
// pass on. The host decides how to show it; until it sets a reporter, the error is
// written on stderr. Set it on the user-interface thread, where forms run.

#include <functional>
#include <string>

#include <kolvex/automation/AutomationError.h>

#pragma GCC visibility push(default)

namespace kx::forms {

// p_sWhere says what was being done, in the user's words ("closing QzListAddon1 on frmTestHost",
// as its form closes; "storing QzListAddon1 on frmTestHost", as the container stores it).
using ErrorReporter = std::function<void(const std::string& p_sWhere, const AutomationError& p_oError)>;

// An empty reporter brings the default back. Answers the reporter it replaced.
ErrorReporter SetErrorReporter(ErrorReporter p_fnReporter);

// Hands an error to the reporter; a reporter that fails itself is written on stderr. Never
// raises.
void ReportError(const std::string& p_sWhere, const AutomationError& p_oError) noexcept;

// Hands the exception being handled (call it inside a catch block) to the reporter; a
// reporter that fails itself is written on stderr. Never raises.
void ReportCurrentError(const std::string& p_sWhere) noexcept;

} // namespace kx::forms

#pragma GCC visibility pop
