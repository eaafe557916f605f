#pragma once
// The weak references behind handler registrations: a window property names a handler by an
// id, never by its address, and the id resolves here only while the handler lives. A handler
// that is shared-owned is also held by a counted reference for the length of a call.

#include <cstdint>
#include <memory>

#include "platform/automation/Object.h"

namespace kolvex {

class ISubclass;

class HandlerTable {
public:
    struct Resolved {
        ISubclass* pHandler = nullptr;     // nullptr: the handler has gone
        std::shared_ptr<kx::Object> oHold; // keeps a shared-owned handler alive meanwhile
    };

    // The handler's id, assigned on first use.
    static intptr_t IdOf(ISubclass& p_oHandler);
    // Called by the handler's destructor: the id resolves to nothing from now on.
    static void Release(ISubclass& p_oHandler);
    static Resolved Resolve(intptr_t p_nId);
    static bool IsLive(intptr_t p_nId);
    // The number of live ids, for tests of the table's own bookkeeping.
    static size_t LiveCount();
};

} // namespace kolvex
