#include "hook/MSubclass.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "hook/DispatchRecord.h"
#include "hook/HandlerTable.h"
#include "hook/HookErrors.h"
#include "hook/ListNames.h"
#include <kolvex/window/Window.h>

namespace kolvex {

namespace {

namespace win = kx::window;

// Per-thread dispatch state, written before each handler call and never cleared.
struct CurrentState {
    int32_t m_nCurrentMessage = 0;
    intptr_t m_nCurrentOldProc = 0;
};
thread_local CurrentState t_oCurrent;

// A property name built on the stack: the dispatcher reads several per message.
class PropName {
public:
    PropName& Char(char p_c) {
        m_aBuf[m_nLen++] = p_c;
        return *this;
    }
    PropName& Number(int32_t p_n) {
        m_nLen = static_cast<size_t>(WriteDecimal(m_aBuf + m_nLen, p_n) - m_aBuf);
        return *this;
    }
    operator std::string_view() const { return {m_aBuf, m_nLen}; }

private:
    char m_aBuf[16]; // "C-2147483648" is the longest
    size_t m_nLen = 0;
};

PropName WindowName(int32_t p_nHwnd) {
    return PropName().Number(p_nHwnd);
}
PropName CounterName(int32_t p_nHwnd) {
    return PropName().Char('C').Number(p_nHwnd);
}

} // namespace

void MSubclass::ErrRaise(int32_t p_nCode) {
    RaiseHookError(p_nCode);
}

bool MSubclass::IsWindowLocal(int32_t hwnd) {
    uint32_t processId = 0;
    win::GetWindowThreadProcessId(hwnd, &processId);
    return processId == win::GetCurrentProcessId();
}

void MSubclass::AttachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg) {
    if (!win::IsWindow(hwnd)) {
        ErrRaise(13083);
    }
    if (!IsWindowLocal(hwnd)) {
        ErrRaise(13084);
    }
    const PropName counter = CounterName(hwnd);
    intptr_t count = win::GetProp(hwnd, counter);
    if (count == 0) {
        intptr_t previous = win::SetWindowLong(hwnd, win::GWL_WNDPROC,
                                               reinterpret_cast<intptr_t>(&MSubclass::SubclassWindowProc));
        if (previous == 0) {
            ErrRaise(13081);
        }
        win::SetProp(hwnd, WindowName(hwnd), previous);
        win::SetProp(hwnd, counter, 1);
    } else {
        win::SetProp(hwnd, counter, count + 1);
    }

    const intptr_t id = iwp.HandlerId();
    ListNames list(hwnd, iMsg);
    const intptr_t n = win::GetProp(hwnd, list.Count());
    for (intptr_t i = 1; i <= n; ++i) {
        if (win::GetProp(hwnd, list.Entry(i)) == id) {
            ErrRaise(13082);
        }
    }
    win::SetProp(hwnd, list.Count(), n + 1);
    win::SetProp(hwnd, list.Entry(n + 1), id);
}

void MSubclass::DetachMessage(ISubclass& iwp, int32_t hwnd, int32_t iMsg) {
    const PropName counter = CounterName(hwnd);
    const intptr_t count = win::GetProp(hwnd, counter);
    if (count == 1) {
        const PropName window = WindowName(hwnd);
        win::SetWindowLong(hwnd, win::GWL_WNDPROC, win::GetProp(hwnd, window));
        win::RemoveProp(hwnd, window);
        win::RemoveProp(hwnd, counter);
    } else if (count > 1) {
        win::SetProp(hwnd, counter, count - 1);
    }

    ListNames list(hwnd, iMsg);
    const intptr_t n = win::GetProp(hwnd, list.Count());
    // A handler that never got an id is on no list.
    const intptr_t id = iwp.AssignedHandlerId();
    if (n <= 0 || id == 0) {
        return;
    }
    intptr_t found = 0;
    for (intptr_t i = 1; i <= n && found == 0; ++i) {
        if (win::GetProp(hwnd, list.Entry(i)) == id) {
            found = i;
        }
    }
    if (found == 0) {
        return;
    }
    for (intptr_t i = found; i < n; ++i) {
        // Entry() reuses one buffer: read the next entry before naming this one.
        const intptr_t next = win::GetProp(hwnd, list.Entry(i + 1));
        win::SetProp(hwnd, list.Entry(i), next);
    }
    win::RemoveProp(hwnd, list.Entry(n));
    win::SetProp(hwnd, list.Count(), n - 1);
}

int32_t MSubclass::CurrentMessage() {
    return t_oCurrent.m_nCurrentMessage;
}

intptr_t MSubclass::CallOldWindowProc(int32_t hwnd, int32_t iMsg, intptr_t wParam, intptr_t lParam) {
    return win::CallWindowProc(t_oCurrent.m_nCurrentOldProc, hwnd, static_cast<uint32_t>(iMsg), wParam, lParam);
}

namespace {

// One dispatch of a message to its handlers and the previous procedure.
class Dispatch {
public:
    Dispatch(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam, intptr_t p_nPrevious)
        : m_nHwnd(p_nHwnd), m_nMsg(p_nMsg), m_nWParam(p_nWParam), m_nLParam(p_nLParam),
          m_nPrevious(p_nPrevious), m_pCurrent(&t_oCurrent) {}

    // The previous procedure; what it throws is reported and counts as the answer 0.
    intptr_t CallPrevious() {
        try {
            return win::CallWindowProc(m_nPrevious, m_nHwnd, m_nMsg, m_nWParam, m_nLParam);
        } catch (...) {
            ReportCurrentException("previous window procedure", m_nHwnd, Msg());
            return 0;
        }
    }

    // Entries from this thread's kept record while nothing has changed; once a handler's call
    // has changed the window's properties or ended a handler, the rest are read afresh. The
    // handlers between the first and the last are only called, so they take a short way.
    intptr_t Run(const DispatchRecord& p_oRecord) {
        const intptr_t n = p_oRecord.Count();
        const DispatchRecord::Entry* entries = &p_oRecord.At(1);
        CallKept(entries[0], true, n == 1);
        // Kept in locals, so the calls do not make them be read again from the dispatch.
        CurrentState* const current = m_pCurrent;
        const int32_t hwnd = m_nHwnd;
        const int32_t msg = Msg();
        const intptr_t previous = m_nPrevious;
        const intptr_t wParam = m_nWParam;
        const intptr_t lParam = m_nLParam;
        for (intptr_t i = 2; i < n; ++i) {
            if (!p_oRecord.PropsCurrent()) [[unlikely]] {
                return RunAfresh(i, n);
            }
            const DispatchRecord::Entry& entry = entries[i - 1];
            ISubclass* handler = entry.oKept.pHandler;
            // A shared-owned handler's weak reference tells by itself whether it has ended
            // (a kept id names one object only); any other kept entry needs that no handler
            // has ended since the record was filled.
            if (!entry.oKept.bShared) [[unlikely]] {
                if (!p_oRecord.HandlersCurrent()) {
                    return RunAfresh(i, n);
                }
                CallKept(entry, false, false);
                continue;
            }
            const std::shared_ptr<kx::Object> hold = entry.oKept.wHandler.lock();
            if (hold == nullptr) [[unlikely]] {
                m_nResult = CallPrevious(); // its last reference has gone
                continue;
            }
            current->m_nCurrentMessage = msg;
            current->m_nCurrentOldProc = previous;
            try {
                m_nResult = handler->WindowProc(hwnd, msg, wParam, lParam);
            } catch (...) {
                Failed("WindowProc");
            }
        }
        if (n > 1) {
            if (!p_oRecord.IsCurrent()) [[unlikely]] {
                return RunAfresh(n, n);
            }
            CallKept(entries[n - 1], false, true);
        }
        return m_nResult;
    }

    // p_nFirst: entry 1, read with the count (nothing runs in between).
    intptr_t Run(intptr_t p_nCount, intptr_t p_nFirst) {
        for (intptr_t i = 1; i <= p_nCount; ++i) {
            const intptr_t id = i == 1 ? p_nFirst : ReadEntry(i);
            CallResolved(id, i == 1, i == p_nCount);
        }
        return m_nResult;
    }

private:
    int32_t Msg() const { return static_cast<int32_t>(m_nMsg); }

    // A kept entry, first, last or in between.
    [[gnu::noinline]] void CallKept(const DispatchRecord::Entry& p_oEntry, bool p_bFirst, bool p_bLast) {
        ISubclass* handler = p_oEntry.oKept.pHandler;
        if (handler == nullptr) {
            // An empty entry, or a handler that has gone: the previous procedure answers.
            m_nResult = CallPrevious();
        } else if (p_oEntry.oKept.bShared) {
            const std::shared_ptr<kx::Object> hold = p_oEntry.oKept.wHandler.lock();
            if (hold == nullptr) {
                m_nResult = CallPrevious(); // its last reference has gone
                return;
            }
            CallHandler(*handler, p_oEntry.nId, true, p_bFirst, p_bLast);
        } else if (handler->weak_from_this().expired()) {
            CallHandler(*handler, p_oEntry.nId, false, p_bFirst, p_bLast);
        } else {
            CallResolved(p_oEntry.nId, p_bFirst, p_bLast); // shared-owned since it was kept
        }
    }
    // After a handler's failure: its part goes to the previous procedure, run once at most.
    [[gnu::noinline]] void Failed(const char* p_sWhere) {
        ReportCurrentException(p_sWhere, m_nHwnd, Msg());
        if (!m_bCalled) {
            m_nPreviousResult = CallPrevious();
            m_bCalled = true;
        }
        m_nResult = m_nPreviousResult;
    }

    [[gnu::noinline]] intptr_t RunAfresh(intptr_t p_nFrom, intptr_t p_nCount) {
        for (intptr_t i = p_nFrom; i <= p_nCount; ++i) {
            CallResolved(ReadEntry(i), i == 1, i == p_nCount);
        }
        return m_nResult;
    }
    intptr_t ReadEntry(intptr_t p_nIndex) {
        ListNames list(m_nHwnd, Msg());
        return win::GetProp(m_nHwnd, list.Entry(p_nIndex));
    }
    // Entry i's handler as the handler table has it now.
    void CallResolved(intptr_t p_nId, bool p_bFirst, bool p_bLast) {
        const HandlerTable::Resolved handler = p_nId != 0 ? HandlerTable::Resolve(p_nId) : HandlerTable::Resolved{};
        if (handler.pHandler == nullptr) {
            // An empty entry, or a handler that has gone: the previous procedure answers.
            m_nResult = CallPrevious();
            return;
        }
        CallHandler(*handler.pHandler, p_nId, handler.oHold != nullptr, p_bFirst, p_bLast);
    }

    void CallHandler(ISubclass& p_oHandler, intptr_t p_nId, bool p_bHeld, bool p_bFirst, bool p_bLast) {
        m_pCurrent->m_nCurrentMessage = Msg();
        m_pCurrent->m_nCurrentOldProc = m_nPrevious;
        const char* where = "MsgResponse";
        try {
            if (p_bFirst && p_oHandler.MsgResponse() == emrPreprocess && !m_bCalled) {
                m_nPreviousResult = CallPrevious();
                m_bCalled = true;
            }
            where = "WindowProc";
            const uint64_t generation = p_bLast && !p_bHeld ? HandlerTable::Generation() : 0;
            m_nResult = p_oHandler.WindowProc(m_nHwnd, Msg(), m_nWParam, m_nLParam);
            // A handler not held by a counted reference may have been destroyed by its own call
            // (no handler has ended while the generation stands).
            if (p_bLast &&
                (p_bHeld || HandlerTable::Generation() == generation || HandlerTable::IsLive(p_nId))) {
                where = "MsgResponse";
                if (p_oHandler.MsgResponse() == emrPostProcess && !m_bCalled) {
                    m_nResult = CallPrevious();
                    m_bCalled = true;
                }
            }
        } catch (...) {
            Failed(where);
        }
    }

    int32_t m_nHwnd;
    uint32_t m_nMsg;
    intptr_t m_nWParam;
    intptr_t m_nLParam;
    intptr_t m_nPrevious;
    CurrentState* m_pCurrent; // this thread's, found once per message
    bool m_bCalled = false;         // the previous procedure has run for this message
    intptr_t m_nPreviousResult = 0; // and answered this
    intptr_t m_nResult = 0;
};

} // namespace

intptr_t MSubclass::SubclassWindowProc(int32_t hwnd, uint32_t iMsg, intptr_t wParam, intptr_t lParam) {
    try {
        if (const DispatchRecord::Use record = DispatchRecord::Of(hwnd, iMsg); record.Get() != nullptr) [[likely]] {
            Dispatch dispatch(hwnd, iMsg, wParam, lParam, record->Previous());
            if (record->Count() <= 0) {
                return dispatch.CallPrevious();
            }
            return dispatch.Run(*record);
        }
        // No window, or more handlers than a record keeps: the names are read one by one.
        // The previous procedure, the count and the first entry in one read of the window.
        ListNames list(hwnd, static_cast<int32_t>(iMsg));
        ListNames::CountBuffer count;
        const std::string_view names[] = {list.Window(), list.CountApart(count), list.Entry(1)};
        intptr_t values[3] = {};
        win::GetProps(hwnd, names, values);
        Dispatch dispatch(hwnd, iMsg, wParam, lParam, values[0]);
        if (values[1] <= 0) {
            return dispatch.CallPrevious();
        }
        return dispatch.Run(values[1], values[2]);
    } catch (...) {
        // Only the run time's own lookups are left to fail here (out of memory, say).
        ReportCurrentException("SubclassWindowProc", hwnd, static_cast<int32_t>(iMsg));
        return 0;
    }
}

} // namespace kolvex
