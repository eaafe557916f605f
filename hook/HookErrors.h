#pragma once
// The library's own errors of message hooking and timers, and where a failure that may not
// leave a window procedure or a timer callback is reported instead.

#include <cstdint>
#include <functional>
#include <string>

namespace kolvex {

// The source of the library's errors: its file name without the extension, and the routine.
inline constexpr const char* kHookErrorSource = "Kolvex.WindowProc";

// The description of one of the codes 13081 to 13084, 13651 and 13652 ("" for any other).
std::string HookErrorText(int32_t p_nCode);
// Raises the code ORed with the object-error base, with the source and text above.
[[noreturn]] void RaiseHookError(int32_t p_nCode);

// A failure caught at a callback edge: a handler's WindowProc or MsgResponse, a window's
// previous procedure, or a timer's ThatTime handler.
struct CallbackFailure {
    std::string sWhere; // "WindowProc", "MsgResponse", "previous window procedure", "ThatTime"
    int32_t nHwnd = 0;  // the window and message of the dispatch (0 for a timer)
    int32_t nMsg = 0;
    int32_t nNumber = 0; // the error's number; 0 for a failure that is no automation error
    std::string sSource;
    std::string sDescription;
};
using CallbackFailureReporter = std::function<void(const CallbackFailure&)>;

// Installs who hears of such failures and returns the one before; an empty reporter restores
// the default, which hands them to the forms' error reporter (kx::forms::SetErrorReporter) as
// "WindowProc of window 65552 (message 78)", so that a host decides in one place.
CallbackFailureReporter SetCallbackFailureReporter(CallbackFailureReporter p_fnReporter);
// Reports the exception being handled (call from a catch block).
void ReportCurrentException(std::string p_sWhere, int32_t p_nHwnd, int32_t p_nMsg);

} // namespace kolvex
