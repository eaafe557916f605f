/*
 * Swaps in an error reporter that appends what it hears to a list, and puts the previous reporter
 * back on destruction, so nested scopes must end in reverse order.
 */
#pragma once
// Collects what the run time's error reporter hears, for one scope.

#include <string>
#include <utility>
#include <vector>

#include <kolvex/forms/ErrorReporter.h>

namespace kxtest {

class ReportedErrors {
public:
    struct Report {
        std::string sWhere;
        int32_t nNumber;
        std::string sDescription;
    };
    ReportedErrors()
        : m_fnPrevious(kx::forms::SetErrorReporter([this](const std::string& p_sWhere, const kx::AutomationError& e) {
              aReports.push_back({p_sWhere, e.Number(), e.Description()});
          })) {}
    // The installed reporter captures this object's address: a copy would collect nothing itself,
    // yet would put the previous reporter back a second time.
    ReportedErrors(const ReportedErrors&) = delete;
    ReportedErrors& operator=(const ReportedErrors&) = delete;
    ~ReportedErrors() { kx::forms::SetErrorReporter(std::move(m_fnPrevious)); }

    std::vector<Report> aReports;

private:
    kx::forms::ErrorReporter m_fnPrevious;
};

} // namespace kxtest
