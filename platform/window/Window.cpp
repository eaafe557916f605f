#include <kolvex/window/Window.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include <kolvex/window/internal/PropertyTable.h>
#include <kolvex/window/internal/SpinLock.h>

namespace kx::window {

namespace {

// A window's record. Records are never freed while the process runs, only used again for
// new windows, so a reader that found one without the lock may still read its atomics after
// the window has gone: the handle tells it whether the record is still that window's.
struct WindowRecord {
    std::atomic<int32_t> nHandle{0}; // 0 while the record is free
    std::atomic<intptr_t> nProc{0};
    std::atomic<uint64_t> nStamp{0}; // see PropsStamp
    // The rest under the table's lock.
    uint32_t nProcessId = 0;
    uint32_t nThreadId = 0;
    bool bRefuseProcChange = false;
    PropertyTable oProps;
};

struct WindowRecord;
// The segments of the given handles' places, outside the table so that finding a record
// needs no guard of a function's static.
constinit std::atomic<std::atomic<WindowRecord*>*> g_aSegments[24] = {};

// One lock for every change and for the property reads: each call holds it only for a lookup
// or two, never while a window procedure runs. Finding a given handle's record and its
// procedure needs no lock.
struct WindowTable {
    static constexpr int32_t kFirstHandle = 0x10010;
    // Given handles run kFirstHandle, +2, +4, ...; handle number i has its place in segment s
    // (kSegmentBase << s places long). Segments never move, so lock-free readers can use them.
    static constexpr size_t kSegmentBase = 256;
    static constexpr size_t kSegments = 24; // room for every positive handle
    using Place = std::atomic<WindowRecord*>;

    SpinLock mutex;
    std::unique_ptr<Place[]> aSegmentStore[kSegments];
    size_t nGiven = 0; // handle numbers given out (or skipped, when a test had asked for one)
    // Handles a test asked for.
    std::unordered_map<int32_t, WindowRecord*> asked;
    std::atomic<bool> bAnyAsked{false};
    std::vector<std::unique_ptr<WindowRecord>> records; // every record made
    std::vector<WindowRecord*> freeRecords;
    uint64_t nLastStamp = 0;

    static bool IsGivenForm(int32_t p_nHwnd) {
        return p_nHwnd >= kFirstHandle && (p_nHwnd - kFirstHandle) % 2 == 0;
    }
    static void Locate(size_t p_nNumber, size_t& p_nSegment, size_t& p_nOffset) {
        const size_t block = p_nNumber / kSegmentBase + 1;
        p_nSegment = static_cast<size_t>(std::bit_width(block)) - 1;
        p_nOffset = p_nNumber - kSegmentBase * ((size_t{1} << p_nSegment) - 1);
    }
    static Place* PlaceOf(int32_t p_nHwnd);
    static WindowRecord* FindGiven(int32_t p_nHwnd);
    // Under the lock.
    WindowRecord* Find(int32_t p_nHwnd) {
        if (WindowRecord* rec = FindGiven(p_nHwnd)) {
            return rec;
        }
        return asked.empty() ? nullptr : FindAsked(p_nHwnd);
    }
    // Out of line: the given handles' lookup stays free of the map's saved registers.
    [[gnu::noinline]] WindowRecord* FindAsked(int32_t p_nHwnd) {
        auto it = asked.find(p_nHwnd);
        return it == asked.end() ? nullptr : it->second;
    }
    // Under the lock: a stamp no window has had.
    void Restamp(WindowRecord& p_oRec) { p_oRec.nStamp.store(++nLastStamp, std::memory_order_release); }
    // Under the lock.
    WindowRecord* NewRecord() {
        if (!freeRecords.empty()) {
            WindowRecord* rec = freeRecords.back();
            freeRecords.pop_back();
            return rec;
        }
        records.push_back(std::make_unique<WindowRecord>());
        return records.back().get();
    }
    // Under the lock: the place for the next given handle, its segment made when needed.
    Place& NextPlace() {
        size_t segment = 0, offset = 0;
        Locate(nGiven, segment, offset);
        if (aSegmentStore[segment] == nullptr) {
            aSegmentStore[segment] = std::make_unique<Place[]>(kSegmentBase << segment);
            g_aSegments[segment].store(aSegmentStore[segment].get(), std::memory_order_release);
        }
        return aSegmentStore[segment][offset];
    }
};

static_assert(std::size(g_aSegments) == WindowTable::kSegments);

// The place of a given handle, nullptr when its segment does not exist yet.
[[gnu::always_inline]] inline WindowTable::Place* WindowTable::PlaceOf(int32_t p_nHwnd) {
    size_t segment = 0, offset = 0;
    Locate(static_cast<size_t>((p_nHwnd - kFirstHandle) / 2), segment, offset);
    Place* places = g_aSegments[segment].load(std::memory_order_acquire);
    return places == nullptr ? nullptr : places + offset;
}
// Lock-free: the record of a given handle, or nullptr.
[[gnu::always_inline]] inline WindowRecord* WindowTable::FindGiven(int32_t p_nHwnd) {
    if (!IsGivenForm(p_nHwnd)) {
        return nullptr;
    }
    Place* place = PlaceOf(p_nHwnd);
    return place == nullptr ? nullptr : place->load(std::memory_order_acquire);
}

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

// The procedure of a window whose handle a test asked for, under the lock.
[[gnu::noinline]] intptr_t ProcOfAsked(int32_t p_nHwnd) {
    if (!Table().bAnyAsked.load(std::memory_order_acquire)) {
        return 0;
    }
    return WithRecord(p_nHwnd, intptr_t{0}, [](WindowRecord& r) { return r.nProc.load(std::memory_order_relaxed); });
}

// The window's procedure; 0 for no window. Given handles without the lock: the procedure is
// read before the handle, which a new user of the record writes before its procedure.
[[gnu::always_inline]] inline intptr_t ProcOf(int32_t p_nHwnd) {
    if (const WindowRecord* rec = WindowTable::FindGiven(p_nHwnd)) {
        const intptr_t proc = rec->nProc.load(std::memory_order_acquire);
        if (rec->nHandle.load(std::memory_order_acquire) == p_nHwnd) {
            return proc;
        }
    }
    return ProcOfAsked(p_nHwnd);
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
    // Every window has a procedure, so a 0 from SetWindowLong always means a refusal.
    const auto proc = reinterpret_cast<intptr_t>(p_fnProc != nullptr ? p_fnProc : &DefWindowProc);
    const uint32_t processId = p_oOptions.nProcessId != 0 ? p_oOptions.nProcessId : GetCurrentProcessId();
    const uint32_t threadId = GetCurrentThreadId();
    WindowTable& t = Table();
    std::lock_guard lock(t.mutex);
    int32_t handle = p_oOptions.nHandle;
    WindowTable::Place* place = nullptr;
    if (handle != 0) {
        if (t.Find(handle) != nullptr) {
            return 0;
        }
    } else {
        for (;;) {
            if (t.nGiven >= static_cast<size_t>((INT32_MAX - WindowTable::kFirstHandle) / 2)) {
                return 0; // every handle has been given out
            }
            handle = static_cast<int32_t>(WindowTable::kFirstHandle + 2 * t.nGiven);
            WindowTable::Place& next = t.NextPlace();
            ++t.nGiven;
            if (!t.asked.contains(handle)) {
                place = &next;
                break;
            }
            // a test has this one
        }
    }
    WindowRecord* rec = t.NewRecord();
    rec->nProcessId = processId;
    rec->nThreadId = threadId;
    rec->bRefuseProcChange = p_oOptions.bRefuseProcChange;
    rec->nHandle.store(handle, std::memory_order_release);
    rec->nProc.store(proc, std::memory_order_release);
    t.Restamp(*rec);
    if (place != nullptr) {
        place->store(rec, std::memory_order_release);
    } else {
        t.asked.emplace(handle, rec);
        t.bAnyAsked.store(true, std::memory_order_release);
    }
    return handle;
}

bool DestroyWindow(int32_t p_nHwnd) {
    PropertyTable gone; // freed after the lock is let go
    WindowTable& t = Table();
    std::lock_guard lock(t.mutex);
    WindowRecord* rec = t.Find(p_nHwnd);
    if (rec == nullptr) {
        return false;
    }
    if (t.asked.erase(p_nHwnd) == 0) {
        t.PlaceOf(p_nHwnd)->store(nullptr, std::memory_order_release);
    }
    rec->nHandle.store(0, std::memory_order_release);
    rec->nProc.store(0, std::memory_order_release);
    std::swap(gone, rec->oProps);
    t.Restamp(*rec);
    t.freeRecords.push_back(rec);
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
    return rec->nProc.exchange(p_nValue, std::memory_order_acq_rel);
}

intptr_t GetWindowLong(int32_t p_nHwnd, int32_t p_nIndex) {
    return p_nIndex == GWL_WNDPROC ? ProcOf(p_nHwnd) : 0;
}

intptr_t CallWindowProc(intptr_t p_nProc, int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam,
                        intptr_t p_nLParam) {
    return CallProc(p_nProc, p_nHwnd, p_nMsg, p_nWParam, p_nLParam);
}

namespace {
[[gnu::noinline]] intptr_t SendMessageAsked(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam) {
    return CallProc(ProcOfAsked(p_nHwnd), p_nHwnd, p_nMsg, p_nWParam, p_nLParam);
}
} // namespace

intptr_t SendMessage(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam) {
    // A given window's procedure is called straight away; everything else takes the long way.
    if (const WindowRecord* rec = WindowTable::FindGiven(p_nHwnd)) {
        const intptr_t proc = rec->nProc.load(std::memory_order_acquire);
        if (rec->nHandle.load(std::memory_order_acquire) == p_nHwnd && proc != 0) {
            return reinterpret_cast<WindowProcPtr>(proc)(p_nHwnd, p_nMsg, p_nWParam, p_nLParam);
        }
    }
    return SendMessageAsked(p_nHwnd, p_nMsg, p_nWParam, p_nLParam);
}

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
    WindowTable& t = Table();
    std::lock_guard lock(t.mutex);
    WindowRecord* rec = t.Find(p_nHwnd);
    if (rec == nullptr) {
        return false;
    }
    rec->oProps.Set(p_sName, p_nValue);
    t.Restamp(*rec);
    return true;
}

intptr_t RemoveProp(int32_t p_nHwnd, std::string_view p_sName) {
    WindowTable& t = Table();
    std::lock_guard lock(t.mutex);
    WindowRecord* rec = t.Find(p_nHwnd);
    if (rec == nullptr) {
        return 0;
    }
    const intptr_t value = rec->oProps.Remove(p_sName);
    t.Restamp(*rec);
    return value;
}

uint64_t ReadPropsWith(int32_t p_nHwnd, PropsStamp& p_oStamp, void (*p_fnRead)(void*, const PropertyTable&),
                       void* p_pContext) {
    WindowTable& t = Table();
    std::lock_guard lock(t.mutex);
    WindowRecord* rec = t.Find(p_nHwnd);
    if (rec == nullptr) {
        return 0;
    }
    p_fnRead(p_pContext, rec->oProps);
    p_oStamp.m_pStamp = &rec->nStamp;
    return rec->nStamp.load(std::memory_order_relaxed);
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
