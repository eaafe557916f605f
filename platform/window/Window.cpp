#include "platform/window/Window.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/window/PropertyTable.h"
#include "platform/window/SpinLock.h"

namespace kx::window {

namespace {

struct WindowRecord {
    intptr_t nProc = 0;
    uint32_t nProcessId = 0;
    uint32_t nThreadId = 0;
    bool bRefuseProcChange = false;
    PropertyTable oProps;
};

// One lock for the whole table: every call holds it only for a lookup or two, never while a
// window procedure runs, so it is rarely contended and a cheap lock does.
struct WindowTable {
    static constexpr int32_t kFirstHandle = 0x10010;

    SpinLock mutex;
    // Handles given out run kFirstHandle, +2, +4, ... and are found by their place here (a
    // destroyed window leaves an empty place: handles are not reused). Handles a test asked
    // for live in the map.
    std::vector<std::unique_ptr<WindowRecord>> given;
    std::unordered_map<int32_t, std::unique_ptr<WindowRecord>> asked;

    static bool IsGivenForm(int32_t p_nHwnd) {
        return p_nHwnd >= kFirstHandle && (p_nHwnd - kFirstHandle) % 2 == 0;
    }

    std::unique_ptr<WindowRecord>* Slot(int32_t p_nHwnd) {
        if (IsGivenForm(p_nHwnd)) {
            auto index = static_cast<size_t>((p_nHwnd - kFirstHandle) / 2);
            if (index < given.size() && given[index] != nullptr) {
                return &given[index];
            }
        }
        return asked.empty() ? nullptr : SlotAsked(p_nHwnd);
    }
    // Out of line: the given handles' lookup stays free of the map's saved registers.
    [[gnu::noinline]] std::unique_ptr<WindowRecord>* SlotAsked(int32_t p_nHwnd) {
        auto it = asked.find(p_nHwnd);
        return it == asked.end() ? nullptr : &it->second;
    }
    WindowRecord* Find(int32_t p_nHwnd) {
        std::unique_ptr<WindowRecord>* slot = Slot(p_nHwnd);
        return slot == nullptr ? nullptr : slot->get();
    }
};

[[gnu::always_inline]] inline WindowTable& Table() {
    static WindowTable table;
    return table;
}

// p_fnUse's answer for the window's record, under the table's lock; p_oNone for no window.
template <typename T, typename F>
[[gnu::always_inline]] inline T WithRecord(int32_t p_nHwnd, T p_oNone, F p_fnUse) {
    WindowTable& t = Table();
    std::lock_guard lock(t.mutex);
    WindowRecord* rec = t.Find(p_nHwnd);
    if (rec == nullptr) {
        return p_oNone;
    }
    return p_fnUse(*rec);
}

// The window's procedure; 0 for no window. (Internal calls skip the exported entry points.)
[[gnu::always_inline]] inline intptr_t ProcOf(int32_t p_nHwnd) {
    return WithRecord(p_nHwnd, intptr_t{0}, [](WindowRecord& r) { return r.nProc; });
}

intptr_t CallProc(intptr_t p_nProc, int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam,
                  intptr_t p_nLParam) {
    if (p_nProc == 0) {
        return 0;
    }
    return reinterpret_cast<WindowProcPtr>(p_nProc)(p_nHwnd, p_nMsg, p_nWParam, p_nLParam);
}

std::mutex& VersionMutex() {
    static std::mutex m;
    return m;
}
OsVersion& ReportedVersion() {
    static OsVersion v;
    return v;
}

} // namespace

uint32_t GetCurrentProcessId() {
    return static_cast<uint32_t>(::getpid());
}
uint32_t GetCurrentThreadId() {
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

intptr_t DefWindowProc(int32_t, uint32_t, intptr_t, intptr_t) {
    return 0;
}

int32_t CreateWindow(WindowProcPtr p_fnProc, const CreateOptions& p_oOptions) {
    auto rec = std::make_unique<WindowRecord>();
    // Every window has a procedure, so a 0 from SetWindowLong always means a refusal.
    rec->nProc = reinterpret_cast<intptr_t>(p_fnProc != nullptr ? p_fnProc : &DefWindowProc);
    rec->nProcessId = p_oOptions.nProcessId != 0 ? p_oOptions.nProcessId : GetCurrentProcessId();
    rec->nThreadId = GetCurrentThreadId();
    rec->bRefuseProcChange = p_oOptions.bRefuseProcChange;
    WindowTable& t = Table();
    std::lock_guard lock(t.mutex);
    if (p_oOptions.nHandle != 0) {
        if (t.Find(p_oOptions.nHandle) != nullptr) {
            return 0;
        }
        t.asked.emplace(p_oOptions.nHandle, std::move(rec));
        return p_oOptions.nHandle;
    }
    for (;;) {
        if (t.given.size() >= static_cast<size_t>((INT32_MAX - WindowTable::kFirstHandle) / 2)) {
            return 0; // every handle has been given out
        }
        auto handle = static_cast<int32_t>(WindowTable::kFirstHandle + 2 * t.given.size());
        if (!t.asked.contains(handle)) {
            t.given.push_back(std::move(rec));
            return handle;
        }
        t.given.emplace_back(); // a test has this one
    }
}

bool DestroyWindow(int32_t p_nHwnd) {
    std::unique_ptr<WindowRecord> gone; // freed after the lock is let go
    WindowTable& t = Table();
    std::lock_guard lock(t.mutex);
    std::unique_ptr<WindowRecord>* slot = t.Slot(p_nHwnd);
    if (slot == nullptr) {
        return false;
    }
    gone = std::move(*slot);
    t.asked.erase(p_nHwnd);
    return true;
}

bool IsWindow(int32_t p_nHwnd) {
    WindowTable& t = Table();
    std::lock_guard lock(t.mutex);
    return t.Find(p_nHwnd) != nullptr;
}

intptr_t SetWindowLong(int32_t p_nHwnd, int32_t p_nIndex, intptr_t p_nValue) {
    WindowTable& t = Table();
    std::lock_guard lock(t.mutex);
    WindowRecord* rec = t.Find(p_nHwnd);
    if (rec == nullptr || p_nIndex != GWL_WNDPROC || rec->bRefuseProcChange || p_nValue == 0) {
        return 0;
    }
    intptr_t before = rec->nProc;
    rec->nProc = p_nValue;
    return before;
}

intptr_t GetWindowLong(int32_t p_nHwnd, int32_t p_nIndex) {
    return p_nIndex == GWL_WNDPROC ? ProcOf(p_nHwnd) : 0;
}

void SetRefuseProcChange(int32_t p_nHwnd, bool p_bRefuse) {
    WindowTable& t = Table();
    std::lock_guard lock(t.mutex);
    if (WindowRecord* rec = t.Find(p_nHwnd)) {
        rec->bRefuseProcChange = p_bRefuse;
    }
}

intptr_t CallWindowProc(intptr_t p_nProc, int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam,
                        intptr_t p_nLParam) {
    return CallProc(p_nProc, p_nHwnd, p_nMsg, p_nWParam, p_nLParam);
}

intptr_t SendMessage(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam) {
    return CallProc(ProcOf(p_nHwnd), p_nHwnd, p_nMsg, p_nWParam, p_nLParam);
}

// Written out rather than through WithRecord: a hooked window's dispatch reads several
// properties per message, and the helper's form costs each read an instruction more.
intptr_t GetProp(int32_t p_nHwnd, std::string_view p_sName) {
    WindowTable& t = Table();
    std::lock_guard lock(t.mutex);
    WindowRecord* rec = t.Find(p_nHwnd);
    if (rec == nullptr) {
        return 0;
    }
    return rec->oProps.Get(p_sName);
}

void GetProps(int32_t p_nHwnd, std::span<const std::string_view> p_aNames, std::span<intptr_t> p_aValues) {
    WindowTable& t = Table();
    std::lock_guard lock(t.mutex);
    if (const WindowRecord* rec = t.Find(p_nHwnd)) {
        rec->oProps.Get(p_aNames, p_aValues);
    } else {
        std::fill_n(p_aValues.begin(), std::min(p_aNames.size(), p_aValues.size()), 0);
    }
}

bool SetProp(int32_t p_nHwnd, std::string_view p_sName, intptr_t p_nValue) {
    return WithRecord(p_nHwnd, false, [&](WindowRecord& r) {
        r.oProps.Set(p_sName, p_nValue);
        return true;
    });
}

intptr_t RemoveProp(int32_t p_nHwnd, std::string_view p_sName) {
    return WithRecord(p_nHwnd, intptr_t{0}, [&](WindowRecord& r) { return r.oProps.Remove(p_sName); });
}

uint32_t GetWindowThreadProcessId(int32_t p_nHwnd, uint32_t* p_pProcessId) {
    WindowTable& t = Table();
    std::lock_guard lock(t.mutex);
    WindowRecord* rec = t.Find(p_nHwnd);
    if (p_pProcessId != nullptr) {
        *p_pProcessId = rec == nullptr ? 0 : rec->nProcessId;
    }
    return rec == nullptr ? 0 : rec->nThreadId;
}

OsVersion GetVersionEx() {
    std::lock_guard lock(VersionMutex());
    return ReportedVersion();
}

void SetReportedVersion(const OsVersion& p_oVersion) {
    std::lock_guard lock(VersionMutex());
    ReportedVersion() = p_oVersion;
}

void ResetReportedVersion() {
    std::lock_guard lock(VersionMutex());
    ReportedVersion() = OsVersion{};
}

} // namespace kx::window
