#pragma once
// Shared pieces of the dispatcher tests: a window whose own procedure writes to a call log,
// and handlers that log, answer as told and may act inside their WindowProc.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hook/HookErrors.h"
#include "hook/ISubclass.h"
#include "tests/support/ErrorOf.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/window/Window.h>

namespace hooktest {

// What the window's own procedure and the handlers did, in order.
std::vector<std::string>& Log();

// The window's own procedure: logs "previous" and answers 1000 + the message.
intptr_t PreviousProc(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam);

class Handler : public kolvex::ISubclass {
public:
    explicit Handler(std::string p_sName, kolvex::EMsgResponse p_eResponse = kolvex::emrConsume,
                     intptr_t p_nResult = 0)
        : m_sName(std::move(p_sName)), m_nResult(p_nResult) {
        SetMsgResponse(p_eResponse);
    }
    kolvex::EMsgResponse MsgResponse() override {
        ++nResponseReads;
        if (fnOnResponse) {
            fnOnResponse();
        }
        return ISubclass::MsgResponse();
    }
    intptr_t WindowProc(int32_t hwnd, int32_t iMsg, intptr_t wParam, intptr_t lParam) override {
        Log().push_back(m_sName);
        // Copies first: the action may destroy this handler.
        const intptr_t result = m_nResult;
        if (auto action = fnOnCall) {
            action(hwnd, iMsg);
        }
        return result;
    }

    int nResponseReads = 0;
    std::function<void()> fnOnResponse;
    std::function<void(int32_t, int32_t)> fnOnCall;

private:
    std::string m_sName;
    intptr_t m_nResult;
};

// Catches what the dispatcher reports while the test runs.
class FailureCatcher {
public:
    FailureCatcher();
    ~FailureCatcher();
    std::vector<kolvex::CallbackFailure> aFailures;

private:
    kolvex::CallbackFailureReporter m_fnBefore;
};

// A window with PreviousProc, destroyed at the end of the test.
class TestWindow {
public:
    explicit TestWindow(const kx::window::CreateOptions& p_oOptions = {});
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    int32_t Hwnd() const { return m_nHwnd; }
    intptr_t Prop(const std::string& p_sName) const { return kx::window::GetProp(m_nHwnd, p_sName); }
    intptr_t Send(uint32_t p_nMsg) const { return kx::window::SendMessage(m_nHwnd, p_nMsg, 0, 0); }
    intptr_t Proc() const { return kx::window::GetWindowLong(m_nHwnd, kx::window::GWL_WNDPROC); }

private:
    int32_t m_nHwnd;
};

intptr_t PreviousProcValue();
intptr_t SubclassProcValue();

using kxtest::ErrorOf;

} // namespace hooktest
