/*
 * Implements the test window, the call log its procedure writes to, and a catcher that installs
 * its own failure reporter and puts the earlier one back.
 */
#include "HookFixture.h"

#include "hook/MSubclass.h"

namespace hooktest {

std::vector<std::string>& Log() {
    // One log per thread, so windows driven on different threads need no lock.
    thread_local std::vector<std::string> log;
    return log;
}

intptr_t PreviousProc(int32_t, uint32_t p_nMsg, intptr_t, intptr_t) {
    Log().emplace_back("previous");
    return 1000 + static_cast<intptr_t>(p_nMsg);
}

intptr_t PreviousProcValue() {
    return reinterpret_cast<intptr_t>(&PreviousProc);
}
intptr_t SubclassProcValue() {
    return reinterpret_cast<intptr_t>(&kolvex::MSubclass::SubclassWindowProc);
}

FailureCatcher::FailureCatcher()
    : m_fnBefore(kolvex::SetCallbackFailureReporter(
          [this](const kolvex::CallbackFailure& p_oFailure) { aFailures.push_back(p_oFailure); })) {}

// The installed reporter captures this, so it has to be replaced before aFailures is destroyed.
FailureCatcher::~FailureCatcher() {
    kolvex::SetCallbackFailureReporter(std::move(m_fnBefore));
}

TestWindow::TestWindow(const kx::window::CreateOptions& p_oOptions)
    : m_nHwnd(kx::window::CreateWindow(&PreviousProc, p_oOptions)) {
    Log().clear();
}

TestWindow::~TestWindow() {
    kx::window::DestroyWindow(m_nHwnd);
}

} // namespace hooktest
