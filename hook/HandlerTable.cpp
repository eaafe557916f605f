#include "hook/HandlerTable.h"

#include <mutex>
#include <vector>

#include "hook/ISubclass.h"
#include <kolvex/window/internal/SpinLock.h>

namespace kolvex {

namespace {

static_assert(sizeof(intptr_t) >= 8, "an id carries a slot number and a generation");

// An id is the slot number plus one in the low half and the slot's generation in the high
// half; a released slot moves to the next generation, so an old id never names its new user.
struct Slot {
    uint32_t nGeneration = 0;
    ISubclass* pHandler = nullptr;
    std::weak_ptr<kx::Object> wHandler;
    bool bShared = false; // wHandler was taken from a shared owner
};

struct Table {
    kx::window::SpinLock mutex; // held for a lookup only
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    size_t nLive = 0;

    Slot* Find(intptr_t p_nId) {
        auto bits = static_cast<uint64_t>(p_nId);
        uint64_t index = (bits & 0xFFFFFFFFu) - 1;
        if (index >= slots.size()) {
            return nullptr;
        }
        Slot& slot = slots[index];
        return slot.pHandler != nullptr && slot.nGeneration == static_cast<uint32_t>(bits >> 32) ? &slot
                                                                                                 : nullptr;
    }
};

[[gnu::always_inline]] inline Table& TheTable() {
    static Table table;
    return table;
}

// Whether a weak reference came from a shared owner at all (an expired one did too).
bool HasOwner(const std::weak_ptr<kx::Object>& p_w) {
    const std::weak_ptr<kx::Object> none;
    return p_w.owner_before(none) || none.owner_before(p_w);
}

// A handler that became shared-owned after it got its id is held like one from then on.
void TakeOwner(Slot& p_oSlot) {
    if (!p_oSlot.bShared) {
        std::weak_ptr<kx::Object> w = p_oSlot.pHandler->weak_from_this();
        if (HasOwner(w)) {
            p_oSlot.wHandler = std::move(w);
            p_oSlot.bShared = true;
        }
    }
}

} // namespace

std::atomic<uint64_t> HandlerTable::s_nGeneration{1};

intptr_t HandlerTable::IdOf(ISubclass& p_oHandler) {
    if (intptr_t id = p_oHandler.m_nHandlerId.load(std::memory_order_acquire)) {
        return id;
    }
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    if (intptr_t id = p_oHandler.m_nHandlerId.load(std::memory_order_relaxed)) {
        return id; // another thread was first
    }
    uint32_t index = 0;
    if (!t.freeSlots.empty()) {
        index = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    Slot& slot = t.slots[index];
    slot.pHandler = &p_oHandler;
    slot.bShared = false;
    slot.wHandler.reset();
    TakeOwner(slot);
    ++t.nLive;
    auto id = static_cast<intptr_t>((static_cast<uint64_t>(slot.nGeneration) << 32) | (uint64_t{index} + 1));
    p_oHandler.m_nHandlerId.store(id, std::memory_order_release);
    // A kept entry that named this id before it was given (written by hand) read as empty.
    s_nGeneration.fetch_add(1, std::memory_order_acq_rel);
    return id;
}

void HandlerTable::Release(ISubclass& p_oHandler) {
    intptr_t id = p_oHandler.m_nHandlerId.load(std::memory_order_acquire);
    if (id == 0) {
        return;
    }
    std::weak_ptr<kx::Object> gone; // let go outside the lock
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    if (Slot* slot = t.Find(id); slot != nullptr && slot->pHandler == &p_oHandler) {
        gone = std::move(slot->wHandler);
        slot->pHandler = nullptr;
        slot->bShared = false;
        ++slot->nGeneration;
        s_nGeneration.fetch_add(1, std::memory_order_acq_rel);
        t.freeSlots.push_back(static_cast<uint32_t>((static_cast<uint64_t>(id) & 0xFFFFFFFFu) - 1));
        --t.nLive;
    }
    p_oHandler.m_nHandlerId.store(0, std::memory_order_release);
}

HandlerTable::Resolved HandlerTable::Resolve(intptr_t p_nId) {
    Resolved resolved; // built in place: the caller's copy is this one
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    Slot* slot = t.Find(p_nId);
    if (slot == nullptr) {
        return resolved;
    }
    TakeOwner(*slot);
    // A handler held by its owner alone needs no hold: its destructor releases the id.
    if (slot->bShared) {
        resolved.oHold = slot->wHandler.lock();
        if (!resolved.oHold) {
            return resolved; // its last reference has gone and it is on its way out
        }
    }
    resolved.pHandler = slot->pHandler;
    return resolved;
}

bool HandlerTable::IsLive(intptr_t p_nId) {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    return t.Find(p_nId) != nullptr;
}

uint64_t HandlerTable::ResolveKept(std::span<const intptr_t> p_aIds, std::span<Kept> p_aKept) {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    for (size_t i = 0; i < p_aIds.size() && i < p_aKept.size(); ++i) {
        Kept& kept = p_aKept[i];
        kept = Kept{};
        Slot* slot = p_aIds[i] != 0 ? t.Find(p_aIds[i]) : nullptr;
        if (slot == nullptr) {
            continue;
        }
        TakeOwner(*slot);
        kept.pHandler = slot->pHandler;
        if (slot->bShared) {
            kept.wHandler = slot->wHandler;
            kept.bShared = true;
        }
    }
    return s_nGeneration.load(std::memory_order_relaxed);
}

size_t HandlerTable::LiveCount() {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    return t.nLive;
}

} // namespace kolvex
