#include "platform/window/Window.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include <sys/syscall.h>
#include <unistd.h>

namespace kx::window {

namespace {

inline char AsciiLower(char p_c) {
    return p_c >= 'A' && p_c <= 'Z' ? static_cast<char>(p_c - 'A' + 'a') : p_c;
}

// Property names hash and compare without regard to ASCII case, and are looked up by view so
// that a read never allocates a key.
struct PropNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view p_sName) const noexcept {
        uint64_t h = 14695981039346656037ull; // FNV-1a: short names, few collisions
        for (char c : p_sName) {
            h = (h ^ static_cast<unsigned char>(AsciiLower(c))) * 1099511628211ull;
        }
        return static_cast<size_t>(h);
    }
};
struct PropNameEqual {
    using is_transparent = void;
    bool operator()(std::string_view p_a, std::string_view p_b) const noexcept {
        if (p_a.size() != p_b.size()) {
            return false;
        }
        for (size_t i = 0; i < p_a.size(); ++i) {
            if (AsciiLower(p_a[i]) != AsciiLower(p_b[i])) {
                return false;
            }
        }
        return true;
    }
};

struct WindowRecord {
    intptr_t nProc = 0;
    uint32_t nProcessId = 0;
    uint32_t nThreadId = 0;
    bool bRefuseProcChange = false;
    std::unordered_map<std::string, intptr_t, PropNameHash, PropNameEqual> mProps;
};

// One lock for the whole table: every call holds it only for a lookup, never while a window
// procedure runs, so it is rarely contended; readers share it.
struct WindowTable {
    std::shared_mutex mutex;
    std::unordered_map<int32_t, std::unique_ptr<WindowRecord>> windows;
    int32_t nNextHandle = 0x10010;

    WindowRecord* Find(int32_t p_nHwnd) {
        auto it = windows.find(p_nHwnd);
        return it == windows.end() ? nullptr : it->second.get();
    }
};

WindowTable& Table() {
    static WindowTable table;
    return table;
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
    std::unique_lock lock(t.mutex);
    int32_t handle = p_oOptions.nHandle;
    if (handle == 0) {
        // Skips handles a test has asked for; wraps before the positive range ends.
        do {
            handle = t.nNextHandle;
            t.nNextHandle = t.nNextHandle >= INT32_MAX - 2 ? 0x10010 : t.nNextHandle + 2;
        } while (t.windows.contains(handle));
    } else if (t.windows.contains(handle)) {
        return 0;
    }
    t.windows.emplace(handle, std::move(rec));
    return handle;
}

bool DestroyWindow(int32_t p_nHwnd) {
    std::unique_ptr<WindowRecord> gone; // freed after the lock is let go
    WindowTable& t = Table();
    std::unique_lock lock(t.mutex);
    auto it = t.windows.find(p_nHwnd);
    if (it == t.windows.end()) {
        return false;
    }
    gone = std::move(it->second);
    t.windows.erase(it);
    return true;
}

bool IsWindow(int32_t p_nHwnd) {
    WindowTable& t = Table();
    std::shared_lock lock(t.mutex);
    return t.Find(p_nHwnd) != nullptr;
}

intptr_t SetWindowLong(int32_t p_nHwnd, int32_t p_nIndex, intptr_t p_nValue) {
    WindowTable& t = Table();
    std::unique_lock lock(t.mutex);
    WindowRecord* rec = t.Find(p_nHwnd);
    if (rec == nullptr || p_nIndex != GWL_WNDPROC || rec->bRefuseProcChange || p_nValue == 0) {
        return 0;
    }
    intptr_t before = rec->nProc;
    rec->nProc = p_nValue;
    return before;
}

intptr_t GetWindowLong(int32_t p_nHwnd, int32_t p_nIndex) {
    WindowTable& t = Table();
    std::shared_lock lock(t.mutex);
    WindowRecord* rec = t.Find(p_nHwnd);
    return rec == nullptr || p_nIndex != GWL_WNDPROC ? 0 : rec->nProc;
}

void SetRefuseProcChange(int32_t p_nHwnd, bool p_bRefuse) {
    WindowTable& t = Table();
    std::unique_lock lock(t.mutex);
    if (WindowRecord* rec = t.Find(p_nHwnd)) {
        rec->bRefuseProcChange = p_bRefuse;
    }
}

intptr_t CallWindowProc(intptr_t p_nProc, int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam,
                        intptr_t p_nLParam) {
    if (p_nProc == 0) {
        return 0;
    }
    auto fn = reinterpret_cast<WindowProcPtr>(p_nProc);
    return fn(p_nHwnd, p_nMsg, p_nWParam, p_nLParam);
}

intptr_t SendMessage(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam) {
    intptr_t proc = GetWindowLong(p_nHwnd, GWL_WNDPROC);
    return CallWindowProc(proc, p_nHwnd, p_nMsg, p_nWParam, p_nLParam);
}

intptr_t GetProp(int32_t p_nHwnd, std::string_view p_sName) {
    WindowTable& t = Table();
    std::shared_lock lock(t.mutex);
    WindowRecord* rec = t.Find(p_nHwnd);
    if (rec == nullptr) {
        return 0;
    }
    auto prop = rec->mProps.find(p_sName);
    return prop == rec->mProps.end() ? 0 : prop->second;
}

bool SetProp(int32_t p_nHwnd, std::string_view p_sName, intptr_t p_nValue) {
    WindowTable& t = Table();
    std::unique_lock lock(t.mutex);
    WindowRecord* rec = t.Find(p_nHwnd);
    if (rec == nullptr) {
        return false;
    }
    if (auto prop = rec->mProps.find(p_sName); prop != rec->mProps.end()) {
        prop->second = p_nValue;
    } else {
        rec->mProps.emplace(std::string(p_sName), p_nValue);
    }
    return true;
}

intptr_t RemoveProp(int32_t p_nHwnd, std::string_view p_sName) {
    WindowTable& t = Table();
    std::unique_lock lock(t.mutex);
    WindowRecord* rec = t.Find(p_nHwnd);
    if (rec == nullptr) {
        return 0;
    }
    auto prop = rec->mProps.find(p_sName);
    if (prop == rec->mProps.end()) {
        return 0;
    }
    intptr_t value = prop->second;
    rec->mProps.erase(prop);
    return value;
}

uint32_t GetWindowThreadProcessId(int32_t p_nHwnd, uint32_t* p_pProcessId) {
    WindowTable& t = Table();
    std::shared_lock lock(t.mutex);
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
