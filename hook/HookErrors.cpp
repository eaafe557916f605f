#include "hook/HookErrors.h"

#include <cstdio>
#include <exception>
#include <mutex>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/forms/ErrorReporter.h>

namespace kolvex {

namespace {

void WriteToStderr(const CallbackFailure& p_oFailure) {
    // The word "in" is printed only with a source; a failure of unknown type ends in "error 0:
    // unknown error".
    std::fprintf(stderr, "Kolvex: %s failed (window %d, message %d): error %d%s%s: %s\n",
                 p_oFailure.sWhere.c_str(), p_oFailure.nHwnd, p_oFailure.nMsg, p_oFailure.nNumber,
                 p_oFailure.sSource.empty() ? "" : " in ", p_oFailure.sSource.c_str(),
                 p_oFailure.sDescription.c_str());
}

// Without a reporter of its own, a failure goes where the host sends every error that has
// no caller left: the forms' reporter.
void ToFormsReporter(const CallbackFailure& p_oFailure) {
    std::string where = p_oFailure.sWhere;
    if (p_oFailure.nHwnd != 0) {
        where += " of window " + std::to_string(p_oFailure.nHwnd) + " (message " + std::to_string(p_oFailure.nMsg) + ")";
    }
    kx::forms::ReportError(where, p_oFailure.nNumber != 0
                                      ? kx::AutomationError(p_oFailure.nNumber, p_oFailure.sSource,
                                                            p_oFailure.sDescription)
                                      : kx::RunTimeError(kx::rteInvalidCall, p_oFailure.sDescription,
                                                         kHookErrorSource));
}

struct ReporterSlot {
    std::mutex mutex;
    CallbackFailureReporter fnReporter;
};
// Built on first use, and only once even when several threads get here together.
ReporterSlot& Reporter() {
    static ReporterSlot slot;
    return slot;
}

} // namespace

std::string HookErrorText(int32_t p_nCode) {
    switch (p_nCode) {
    case 13081:
        return "Can't subclass window";
    case 13082:
        return "Message already handled by another class";
    case 13083:
        return "Invalid window";
    case 13084:
        return "Can't modify external window";
    case 13651:
        return "No more than 10 timers allowed per class";
    case 13652:
        return "Can't create system timer";
    default:
        return {};
    }
}

void RaiseHookError(int32_t p_nCode) {
    throw kx::LibraryError(p_nCode, kHookErrorSource, HookErrorText(p_nCode));
}

CallbackFailureReporter SetCallbackFailureReporter(CallbackFailureReporter p_fnReporter) {
    ReporterSlot& slot = Reporter();
    std::lock_guard lock(slot.mutex);
    CallbackFailureReporter before = std::move(slot.fnReporter);
    slot.fnReporter = std::move(p_fnReporter);
    return before;
}

void ReportCurrentException(std::string p_sWhere, int32_t p_nHwnd, int32_t p_nMsg) {
    CallbackFailure failure{std::move(p_sWhere), p_nHwnd, p_nMsg, 0, {}, {}};
    try {
        throw;
    } catch (const kx::AutomationError& e) {
        failure.nNumber = e.Number();
        failure.sSource = e.Source();
        failure.sDescription = e.Description();
    } catch (const std::exception& e) {
        failure.sDescription = e.what();
    } catch (...) {
        failure.sDescription = "unknown error";
    }
    CallbackFailureReporter reporter;
    {
        ReporterSlot& slot = Reporter();
        std::lock_guard lock(slot.mutex);
        reporter = slot.fnReporter;
    }
    // The reporter is the last stop: what it throws goes no further either.
    try {
        if (reporter) {
            reporter(failure);
        } else {
            ToFormsReporter(failure);
        }
    } catch (...) {
        WriteToStderr(failure);
    }
}

} // namespace kolvex
