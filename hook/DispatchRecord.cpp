#include "hook/DispatchRecord.h"

#include <array>

#include "hook/ListNames.h"
#include <kolvex/window/internal/PropertyTable.h>

namespace kolvex {

namespace {

namespace win = kx::window;

// This thread's records, one place per window and message, by a hash of both (a newcomer
// takes the place of the one before it).
constexpr size_t kPlaces = 64;
struct Places {
    std::array<DispatchRecord::Use, kPlaces> aUses;
};
thread_local Places t_oPlaces;

[[gnu::always_inline]] inline size_t PlaceOf(int32_t p_nHwnd, uint32_t p_nMsg) {
    const uint64_t key = (uint64_t{static_cast<uint32_t>(p_nHwnd)} << 32) | p_nMsg;
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 58);
}
static_assert(kPlaces == 64, "the hash above picks one of 64 places");

} // namespace

DispatchRecord::Use DispatchRecord::Of(int32_t p_nHwnd, uint32_t p_nMsg) {
    Use& slot = t_oPlaces.aUses[PlaceOf(p_nHwnd, p_nMsg)];
    DispatchRecord* rec = slot.Get();
    if (rec != nullptr && rec->m_nHwnd == p_nHwnd && rec->m_nMsg == p_nMsg && rec->m_nStamp != 0 &&
        rec->IsCurrent()) [[likely]] {
        return slot;
    }
    return Refill(slot, p_nHwnd, p_nMsg);
}

DispatchRecord::Use DispatchRecord::Refill(Use& p_oSlot, int32_t p_nHwnd, uint32_t p_nMsg) {
    // A record still in use by a dispatch further up this thread's stack stays as it is.
    if (p_oSlot.Get() == nullptr || p_oSlot->m_nUses > 1) {
        p_oSlot = Use(new DispatchRecord());
    }
    if (!p_oSlot->Fill(p_nHwnd, p_nMsg)) {
        return {};
    }
    return p_oSlot;
}

bool DispatchRecord::Fill(int32_t p_nHwnd, uint32_t p_nMsg) {
    m_nStamp = 0;
    m_nHwnd = p_nHwnd;
    m_nMsg = p_nMsg;
    ListNames list(p_nHwnd, static_cast<int32_t>(p_nMsg));
    std::array<intptr_t, kMaxKept> ids;
    intptr_t previous = 0;
    intptr_t count = 0;
    auto read = [&](const win::PropertyTable& p_oProps) {
        previous = p_oProps.Get(list.Window());
        count = p_oProps.Get(list.Count());
        if (count > kMaxKept) {
            return; // not kept: read entry by entry
        }
        for (intptr_t i = 1; i <= count; ++i) {
            ids[static_cast<size_t>(i - 1)] = p_oProps.Get(list.Entry(i));
        }
    };
    const uint64_t stamp = win::ReadProps(p_nHwnd, m_oStamp, read);
    if (stamp == 0 || count > kMaxKept) {
        return false;
    }
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    std::array<HandlerTable::Kept, kMaxKept> kept;
    m_nGeneration = HandlerTable::ResolveKept(std::span(ids.data(), n), std::span(kept.data(), n));
    m_aEntries.resize(n);
    for (size_t i = 0; i < n; ++i) {
        m_aEntries[i].nId = ids[i];
        m_aEntries[i].oKept = std::move(kept[i]);
    }
    m_nPrevious = previous;
    m_nCount = count;
    m_nStamp = stamp;
    return true;
}

} // namespace kolvex
