#pragma once
// The callback interface of message handlers: the dispatcher asks MsgResponse when the
// window's previous procedure runs and calls WindowProc for each hooked message. The class
// itself stores MsgResponse and answers 0; real handlers derive from it and override.

#include <atomic>
#include <cstdint>
#include <string>

#include "hook/EMsgResponse.h"
#include <kolvex/automation/Object.h>

namespace kolvex {

class ISubclass : public kx::Object {
public:
    ISubclass() = default;
    // Lets go of the handler's registration id: an entry still naming it is skipped from now on.
    ~ISubclass() override;

    std::string TypeName() const override { return "ISubclass"; }

    virtual EMsgResponse MsgResponse() { return m_eMsgResponse; }
    virtual void SetMsgResponse(EMsgResponse p_eMsgResponse) { m_eMsgResponse = p_eMsgResponse; }
    virtual intptr_t WindowProc(int32_t hwnd, int32_t iMsg, intptr_t wParam, intptr_t lParam) { return 0; }

    // What a registration stores for this handler: non-zero, the same for as long as the
    // handler lives, never given to another handler. Assigned on first use.
    intptr_t HandlerId();
    // The id if one was assigned, else 0 (a handler without one is registered nowhere).
    intptr_t AssignedHandlerId() const { return m_nHandlerId.load(std::memory_order_acquire); }

    static const kx::MemberTable& ClassMembers();

protected:
    const kx::MemberTable& Members() const override { return ClassMembers(); }

private:
    friend class HandlerTable;
    EMsgResponse m_eMsgResponse = emrConsume;
    std::atomic<intptr_t> m_nHandlerId{0};
};

} // namespace kolvex
