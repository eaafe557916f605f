#pragma once
// The public face of the message hook dispatcher: an application-global class whose members
// are callable without an instance (static here, or late-bound on Global()), and which may be
// created as well. Each member forwards to the MSubclass routine of the same name.

#include <cstdint>
#include <memory>
#include <string>

#include "hook/ISubclass.h"
#include <kolvex/automation/Object.h>

namespace kolvex {

class GSubclass : public kx::Object {
public:
    // The instance that stands for the class's members without an instance.
    static const std::shared_ptr<GSubclass>& Global();

    std::string TypeName() const override { return "GSubclass"; }

    static void AttachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg);
    static void DetachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg);
    static int32_t CurrentMessage();
    static intptr_t CallOldWindowProc(int32_t hwnd, int32_t iMsg, intptr_t wParam, intptr_t lParam);

    static const kx::MemberTable& ClassMembers();

protected:
    const kx::MemberTable& Members() const override { return ClassMembers(); }
};

} // namespace kolvex
