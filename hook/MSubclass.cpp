#include "hook/MSubclass.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "hook/HandlerTable.h"
#include "hook/HookErrors.h"
#include "platform/window/Window.h"

namespace kolvex {

namespace {

namespace win = kx::window;

// Per-thread dispatch state, written before each handler call and never cleared.
thread_local int32_t m_nCurrentMessage = 0;
thread_local intptr_t m_nCurrentOldProc = 0;

// Writes the signed decimal form of p_n at p_p (11 characters at most) and returns its end.
// Inline: positions and message numbers are mostly one or two digits, often known in advance.
[[gnu::always_inline]] inline char* WriteDecimal(char* p_p, int32_t p_n) {
    static constexpr uint32_t kPow10[] = {0,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536"
        "37383940414243444546474849505152535455565758596061626364656667686970717273"
        "7475767778798081828384858687888990919293949596979899";
    auto u = static_cast<uint32_t>(p_n);
    if (u < 10) {
        *p_p = static_cast<char>('0' + u);
        return p_p + 1;
    }
    if (u < 100) {
        std::memcpy(p_p, kPairs + 2 * u, 2);
        return p_p + 2;
    }
    if (p_n < 0) {
        *p_p++ = '-';
        u = 0u - u;
    }
    // The number of digits from the bit length (1233 / 4096 is just under log10 2; the table corrects).
    const auto log = static_cast<unsigned>(std::bit_width(u | 1u) * 1233) >> 12;
    char* const end = p_p + log + (u >= kPow10[log] ? 1 : 0);
    char* q = end;
    while (u >= 100) {
        q -= 2;
        std::memcpy(q, kPairs + 2 * (u % 100), 2);
        u /= 100;
    }
    if (u >= 10) {
        std::memcpy(q - 2, kPairs + 2 * u, 2);
    } else {
        q[-1] = static_cast<char>('0' + u);
    }
    return end;
}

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

// The names of one message's list: "h#m" followed by "C" or "#i". The window's own name "h"
// is their beginning.
class ListNames {
public:
    // "-2147483648#-2147483648", the longest beginning, and "C" fit.
    static constexpr size_t kBaseSpace = 24;
    using CountBuffer = char[kBaseSpace];

    [[gnu::always_inline]] ListNames(int32_t p_nHwnd, int32_t p_nMsg) {
        char* p = WriteDecimal(m_aName, p_nHwnd);
        m_nWindow = static_cast<size_t>(p - m_aName);
        *p++ = '#';
        m_nBase = static_cast<size_t>(WriteDecimal(p, p_nMsg) - m_aName);
    }
    std::string_view Window() const { return {m_aName, m_nWindow}; }
    std::string_view Count() {
        m_aName[m_nBase] = 'C';
        return {m_aName, m_nBase + 1};
    }
    std::string_view Entry(intptr_t p_nIndex) {
        m_aName[m_nBase] = '#';
        return {m_aName, static_cast<size_t>(
                             WriteDecimal(m_aName + m_nBase + 1, static_cast<int32_t>(p_nIndex)) - m_aName)};
    }
    // The count's name in a buffer of its own, to read it together with an entry.
    std::string_view CountApart(CountBuffer& p_aBuffer) const {
        std::memcpy(p_aBuffer, m_aName, kBaseSpace); // a fixed copy is cheaper than one of m_nBase bytes
        p_aBuffer[m_nBase] = 'C';
        return {p_aBuffer, m_nBase + 1};
    }

private:
    // "-2147483648#-2147483648#-2147483648" is the longest; zeroed so that a fixed-length copy
    // copies nothing unset.
    char m_aName[40] = {};
    size_t m_nWindow = 0;
    size_t m_nBase = 0;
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
    return m_nCurrentMessage;
}

intptr_t MSubclass::CallOldWindowProc(int32_t hwnd, int32_t iMsg, intptr_t wParam, intptr_t lParam) {
    return win::CallWindowProc(m_nCurrentOldProc, hwnd, static_cast<uint32_t>(iMsg), wParam, lParam);
}

namespace {

// One dispatch of a message to its handlers and the previous procedure.
class Dispatch {
public:
    Dispatch(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam, intptr_t p_nPrevious)
        : m_nHwnd(p_nHwnd), m_nMsg(p_nMsg), m_nWParam(p_nWParam), m_nLParam(p_nLParam),
          m_nPrevious(p_nPrevious) {}

    // The previous procedure; what it throws is reported and counts as the answer 0.
    intptr_t CallPrevious() {
        try {
            return win::CallWindowProc(m_nPrevious, m_nHwnd, m_nMsg, m_nWParam, m_nLParam);
        } catch (...) {
            ReportCurrentException("previous window procedure", m_nHwnd, Msg());
            return 0;
        }
    }

    // p_nFirst: entry 1, read with the count (nothing runs in between).
    intptr_t Run(intptr_t p_nCount, intptr_t p_nFirst, ListNames& p_oList) {
        for (intptr_t i = 1; i <= p_nCount; ++i) {
            const intptr_t id = i == 1 ? p_nFirst : win::GetProp(m_nHwnd, p_oList.Entry(i));
            const HandlerTable::Resolved handler =
                id != 0 ? HandlerTable::Resolve(id) : HandlerTable::Resolved{};
            if (handler.pHandler == nullptr) {
                // An empty entry, or a handler that has gone: the previous procedure answers.
                m_nResult = CallPrevious();
                continue;
            }
            CallHandler(*handler.pHandler, id, handler.oHold != nullptr, i == 1, i == p_nCount);
        }
        return m_nResult;
    }

private:
    int32_t Msg() const { return static_cast<int32_t>(m_nMsg); }

    void CallHandler(ISubclass& p_oHandler, intptr_t p_nId, bool p_bHeld, bool p_bFirst, bool p_bLast) {
        m_nCurrentMessage = Msg();
        m_nCurrentOldProc = m_nPrevious;
        const char* where = "MsgResponse";
        try {
            if (p_bFirst && p_oHandler.MsgResponse() == emrPreprocess && !m_bCalled) {
                m_nPreviousResult = CallPrevious();
                m_bCalled = true;
            }
            where = "WindowProc";
            m_nResult = p_oHandler.WindowProc(m_nHwnd, Msg(), m_nWParam, m_nLParam);
            // A handler not held by a counted reference may have been destroyed by its own call.
            if (p_bLast && (p_bHeld || HandlerTable::IsLive(p_nId))) {
                where = "MsgResponse";
                if (p_oHandler.MsgResponse() == emrPostProcess && !m_bCalled) {
                    m_nResult = CallPrevious();
                    m_bCalled = true;
                }
            }
        } catch (...) {
            ReportCurrentException(where, m_nHwnd, Msg());
            // The failed handler's part goes to the previous procedure, which runs once at most.
            if (!m_bCalled) {
                m_nPreviousResult = CallPrevious();
                m_bCalled = true;
            }
            m_nResult = m_nPreviousResult;
        }
    }

    int32_t m_nHwnd;
    uint32_t m_nMsg;
    intptr_t m_nWParam;
    intptr_t m_nLParam;
    intptr_t m_nPrevious;
    bool m_bCalled = false;         // the previous procedure has run for this message
    intptr_t m_nPreviousResult = 0; // and answered this
    intptr_t m_nResult = 0;
};

} // namespace

intptr_t MSubclass::SubclassWindowProc(int32_t hwnd, uint32_t iMsg, intptr_t wParam, intptr_t lParam) {
    try {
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
        return dispatch.Run(values[1], values[2], list);
    } catch (...) {
        // Only the run time's own lookups are left to fail here (out of memory, say).
        ReportCurrentException("SubclassWindowProc", hwnd, static_cast<int32_t>(iMsg));
        return 0;
    }
}

} // namespace kolvex
