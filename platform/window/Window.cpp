#include "platform/window/Window.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include <sys/syscall.h>
#include <unistd.h>

namespace kx::window {

namespace {

struct WindowRecord {
    intptr_t nProc = 0;
    uint32_t nProcessId = 0;
    uint32_t nThreadId = 0;
    bool bRefuseProcChange = false;
    std::unordered_map<std::string, intptr_t> mProps;   // keys in ASCII lower case
};

struct WindowTable {
    std::shared_mutex mutex;
    std::unordered_map<int32_t, std::unique_ptr<WindowRecord>> windows;
    int32_t nNextHandle = 0x10010;
};

WindowTable& Table() {
    static WindowTable table;
    return table;
}

std::string PropKey(std::string_view p_sName) {
    std::string key(p_sName);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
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

uint32_t GetCurrentProcessId() { return static_cast<uint32_t>(::getpid()); }
uint32_t GetCurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

int32_t CreateWindow(WindowProcPtr p_fnProc, const CreateOptions& p_oOptions) {
    auto rec = std::make_unique<WindowRecord>();
    rec->nProc = reinterpret_cast<intptr_t>(p_fnProc);
    rec->nProcessId = p_oOptions.nProcessId != 0 ? p_oOptions.nProcessId : GetCurrentProcessId();
    rec->nThreadId = GetCurrentThreadId();
    rec->bRefuseProcChange = p_oOptions.bRefuseProcChange;
    WindowTable& t = Table();
    std::unique_lock lock(t.mutex);
    int32_t handle = t.nNextHandle;
    t.nNextHandle += 2;
    t.windows.emplace(handle, std::move(rec));
    return handle;
}

bool DestroyWindow(int32_t p_nHwnd) {
    WindowTable& t = Table();
    std::unique_lock lock(t.mutex);
    return t.windows.erase(p_nHwnd) > 0;
}

bool IsWindow(int32_t p_nHwnd) {
    WindowTable& t = Table();
    std::shared_lock lock(t.mutex);
    return t.windows.contains(p_nHwnd);
}

intptr_t SetWindowLong(int32_t p_nHwnd, int32_t p_nIndex, intptr_t p_nValue) {
    WindowTable& t = Table();
    std::unique_lock lock(t.mutex);
    auto it = t.windows.find(p_nHwnd);
    if (it == t.windows.end() || p_nIndex != GWL_WNDPROC || it->second->bRefuseProcChange || p_nValue == 0) {
        return 0;
    }
    intptr_t before = it->second->nProc;
    it->second->nProc = p_nValue;
    return before;
}

intptr_t GetWindowLong(int32_t p_nHwnd, int32_t p_nIndex) {
    WindowTable& t = Table();
    std::shared_lock lock(t.mutex);
    auto it = t.windows.find(p_nHwnd);
    if (it == t.windows.end() || p_nIndex != GWL_WNDPROC) {
        return 0;
    }
    return it->second->nProc;
}

void SetRefuseProcChange(int32_t p_nHwnd, bool p_bRefuse) {
    WindowTable& t = Table();
    std::unique_lock lock(t.mutex);
    if (auto it = t.windows.find(p_nHwnd); it != t.windows.end()) {
        it->second->bRefuseProcChange = p_bRefuse;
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
    auto it = t.windows.find(p_nHwnd);
    if (it == t.windows.end()) {
        return 0;
    }
    auto prop = it->second->mProps.find(PropKey(p_sName));
    return prop == it->second->mProps.end() ? 0 : prop->second;
}

bool SetProp(int32_t p_nHwnd, std::string_view p_sName, intptr_t p_nValue) {
    WindowTable& t = Table();
    std::unique_lock lock(t.mutex);
    auto it = t.windows.find(p_nHwnd);
    if (it == t.windows.end()) {
        return false;
    }
    it->second->mProps[PropKey(p_sName)] = p_nValue;
    return true;
}

intptr_t RemoveProp(int32_t p_nHwnd, std::string_view p_sName) {
    WindowTable& t = Table();
    std::unique_lock lock(t.mutex);
    auto it = t.windows.find(p_nHwnd);
    if (it == t.windows.end()) {
        return 0;
    }
    auto prop = it->second->mProps.find(PropKey(p_sName));
    if (prop == it->second->mProps.end()) {
        return 0;
    }
    intptr_t value = prop->second;
    it->second->mProps.erase(prop);
    return value;
}

uint32_t GetWindowThreadProcessId(int32_t p_nHwnd, uint32_t* p_pProcessId) {
    WindowTable& t = Table();
    std::shared_lock lock(t.mutex);
    auto it = t.windows.find(p_nHwnd);
    if (it == t.windows.end()) {
        if (p_pProcessId != nullptr) {
            *p_pProcessId = 0;
        }
        return 0;
    }
    if (p_pProcessId != nullptr) {
        *p_pProcessId = it->second->nProcessId;
    }
    return it->second->nThreadId;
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
