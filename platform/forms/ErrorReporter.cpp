/*
 * Keeps one shared reporter and passes errors to it, or writes them on stderr while none is set.
 * ReportCurrentError turns the exception being handled into an AutomationError and goes on through
 * ReportError. Both catch whatever the reporter throws, because they are noexcept and an escaping
 * exception would end the program.
 */
#include <kolvex/forms/ErrorReporter.h>

#include <cstdio>
#include <exception>
#include <utility>

namespace kx::forms {

namespace {
ErrorReporter& Current() {
    static ErrorReporter reporter;
    return reporter;
}

void WriteOnStderr(const char* p_sWhere, const AutomationError& p_oError) noexcept {
    std::fprintf(stderr, "kxrt: %s failed: error %d (%s): %s\n", p_sWhere, static_cast<int>(p_oError.Number()),
                 p_oError.Source().c_str(), p_oError.Description().c_str());
}
} // namespace

ErrorReporter SetErrorReporter(ErrorReporter p_fnReporter) {
    return std::exchange(Current(), std::move(p_fnReporter));
}

void ReportCurrentError(const std::string& p_sWhere) noexcept {
    try {
        AutomationError error = [] {
            try {
                // Rethrows to sort the exception by type. With none being handled this would
                // terminate the program, hence the call inside a catch block.
                throw;
            } catch (const AutomationError& e) {
                return e;
            } catch (const std::exception& e) {
                return RunTimeError(rteInvalidCall, e.what(), "kxrt");
            } catch (...) {
                return RunTimeError(rteInvalidCall, "an unknown exception", "kxrt");
            }
        }();
        ReportError(p_sWhere, error);
    } catch (...) {
        std::fprintf(stderr, "kxrt: %s failed, and reporting it failed too\n", p_sWhere.c_str());
    }
}

void ReportError(const std::string& p_sWhere, const AutomationError& p_oError) noexcept {
    try {
        if (Current()) {
            Current()(p_sWhere, p_oError);
        } else {
            WriteOnStderr(p_sWhere.c_str(), p_oError);
        }
    } catch (...) {
        std::fprintf(stderr, "kxrt: %s failed, and reporting it failed too\n", p_sWhere.c_str());
    }
}

} // namespace kx::forms
