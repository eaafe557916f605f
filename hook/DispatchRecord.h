#pragma once
// What one window's message needs for its dispatch, kept between messages: the previous
// procedure, the count of handlers and their entries, resolved. A record stays valid while the
// window's properties keep their stamp and no handler has ended; each thread keeps its own
// few records, so the path where nothing changed takes no lock.

#include <cstdint>
#include <vector>

#include "hook/HandlerTable.h"
#include <kolvex/window/Window.h>

namespace kolvex {

class DispatchRecord {
public:
    // Lists longer than this are read entry by entry, as they are met.
    static constexpr intptr_t kMaxKept = 128;

    struct Entry {
        intptr_t nId = 0;
        HandlerTable::Kept oKept;
    };

    // A counted use of a record of this thread: a record in use is never refilled.
    class Use {
    public:
        Use() = default;
        explicit Use(DispatchRecord* p_p) : m_p(p_p) {
            if (m_p != nullptr) {
                ++m_p->m_nUses;
            }
        }
        Use(const Use& p_o) : Use(p_o.m_p) {}
        Use(Use&& p_o) noexcept : m_p(p_o.m_p) { p_o.m_p = nullptr; }
        Use& operator=(Use p_o) noexcept {
            std::swap(m_p, p_o.m_p);
            return *this;
        }
        ~Use() {
            if (m_p != nullptr && --m_p->m_nUses == 0) {
                delete m_p;
            }
        }
        DispatchRecord* operator->() const { return m_p; }
        DispatchRecord& operator*() const { return *m_p; }
        DispatchRecord* Get() const { return m_p; }

    private:
        DispatchRecord* m_p = nullptr;
    };

    // This thread's record of the window's message as the window stands now. An empty use
    // when the window does not exist or the message has more than kMaxKept handlers.
    static Use Of(int32_t p_nHwnd, uint32_t p_nMsg);

    // Whether nothing it was built from has changed since.
    bool IsCurrent() const { return PropsCurrent() && HandlersCurrent(); }
    // Its two halves: the window's properties, and the handler table (no handler ended, no id given).
    bool PropsCurrent() const { return m_oStamp.Now() == m_nStamp; }
    bool HandlersCurrent() const { return HandlerTable::Generation() == m_nGeneration; }
    intptr_t Previous() const { return m_nPrevious; }
    intptr_t Count() const { return m_nCount; }
    // Entry i, from 1 to Count().
    const Entry& At(intptr_t p_nIndex) const { return m_aEntries[static_cast<size_t>(p_nIndex - 1)]; }

private:
    DispatchRecord() = default;
    // Reads the window's message afresh; false when it cannot be kept.
    bool Fill(int32_t p_nHwnd, uint32_t p_nMsg);
    [[gnu::noinline]] static Use Refill(Use& p_oSlot, int32_t p_nHwnd, uint32_t p_nMsg);

    int32_t m_nHwnd = 0;
    uint32_t m_nMsg = 0;
    kx::window::PropsStamp m_oStamp;
    uint64_t m_nStamp = 0; // 0: holds nothing
    uint64_t m_nGeneration = 0;
    intptr_t m_nPrevious = 0;
    intptr_t m_nCount = 0;
    std::vector<Entry> m_aEntries;
    int m_nUses = 0;
};

} // namespace kolvex
