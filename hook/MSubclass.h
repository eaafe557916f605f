#pragma once
// The message hook dispatcher: replaces a window's procedure by SubclassWindowProc and passes
// chosen messages to handler objects around the window's previous procedure. Every
// registration lives in the hooked window's own properties:
//   "1234"      the previous procedure of window 1234
//   "C1234"     its attachment counter (counts attach calls, not registrations)
//   "1234#78C"  the number of handlers of message 78
//   "1234#78#1" the first of them, as its HandlerId
// Numbers are signed decimal, so window -1234 has "-1234", "C-1234", "-1234#78C", ...

#include <cstdint>

#include "hook/ISubclass.h"

namespace kolvex {

class MSubclass {
public:
    MSubclass() = delete;

    // Raises 13083 for no window, 13084 for another process's window, 13081 when the window's
    // procedure cannot be replaced, 13082 when the handler is already on that message (the
    // window's counter has been raised by then).
    static void AttachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg);
    // Writes the previous procedure back at the call that finds the counter at 1, whatever
    // the message lists hold; then takes the handler off the message's list if it is on it.
    static void DetachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg);
    // The message of this thread's latest dispatch to a handler (0 before any).
    static int32_t CurrentMessage();
    // Runs the previous procedure of this thread's latest dispatch, whatever hwnd is given.
    static intptr_t CallOldWindowProc(int32_t hwnd, int32_t iMsg, intptr_t wParam, intptr_t lParam);

    // The procedure installed in hooked windows. Nothing a handler or the previous procedure
    // throws leaves it: the failure is reported (HookErrors.h) and the dispatch goes on, the
    // failed handler's part taken by the previous procedure's answer (run at most once).
    static intptr_t SubclassWindowProc(int32_t hwnd, uint32_t iMsg, intptr_t wParam, intptr_t lParam);
    static bool IsWindowLocal(int32_t hwnd);
    [[noreturn]] static void ErrRaise(int32_t p_nCode);
};

} // namespace kolvex
