#pragma once
// The weak references behind handler registrations: a window property names a handler by an
// id, never by its address, and the id resolves here only while the handler lives. A handler
// that is shared-owned is also held by a counted reference for the length of a call.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include <kolvex/automation/Object.h>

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

    // What a dispatch keeps of an id between messages: valid while Generation() is unchanged.
    struct Kept {
        ISubclass* pHandler = nullptr;     // nullptr: no handler (an id of one that has gone)
        std::weak_ptr<kx::Object> wHandler; // for a shared-owned handler, locked for each call
        bool bShared = false;
    };
    // Moves on at every handler's end and every id given, so resolutions kept from before are
    // known to be stale.
    static uint64_t Generation() noexcept { return s_nGeneration.load(std::memory_order_acquire); }
    // Resolves several ids at one moment and returns the generation they belong to.
    static uint64_t ResolveKept(std::span<const intptr_t> p_aIds, std::span<Kept> p_aKept);

private:
    static std::atomic<uint64_t> s_nGeneration;
};

} // namespace kolvex
