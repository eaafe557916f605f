#pragma once
// The process-wide window table: handles, owners, window procedures and named window
// properties, with the calls through which the system hooks and messages windows.

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::window {

using WindowProcPtr = intptr_t (*)(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam);

inline constexpr int32_t GWL_WNDPROC = -4;

struct CreateOptions {
    uint32_t nProcessId = 0;   // 0: the calling process; another id plays a foreign window
    bool bRefuseProcChange = false;   // the procedure slot refuses SetWindowLong
};

// A new window with the given procedure; handles are positive and never reused.
int32_t CreateWindow(WindowProcPtr p_fnProc, const CreateOptions& p_oOptions = {});
bool DestroyWindow(int32_t p_nHwnd);
bool IsWindow(int32_t p_nHwnd);

// Replaces a window value; for GWL_WNDPROC the new procedure. Returns the replaced value,
// 0 on failure (no such window, a refused slot, another index).
intptr_t SetWindowLong(int32_t p_nHwnd, int32_t p_nIndex, intptr_t p_nValue);
intptr_t GetWindowLong(int32_t p_nHwnd, int32_t p_nIndex);
// Lets a test make the procedure slot refuse (or accept again) a change.
void SetRefuseProcChange(int32_t p_nHwnd, bool p_bRefuse);

intptr_t CallWindowProc(intptr_t p_nProc, int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam);
// Calls the window's current procedure; 0 for a window that does not exist.
intptr_t SendMessage(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam);

// Named values of a window; an absent name reads 0. Names compare without regard to case.
intptr_t GetProp(int32_t p_nHwnd, std::string_view p_sName);
bool SetProp(int32_t p_nHwnd, std::string_view p_sName, intptr_t p_nValue);
intptr_t RemoveProp(int32_t p_nHwnd, std::string_view p_sName);

// The owning thread's id, and the owning process's id through p_pProcessId; 0 for no window.
uint32_t GetWindowThreadProcessId(int32_t p_nHwnd, uint32_t* p_pProcessId);
uint32_t GetCurrentProcessId();
uint32_t GetCurrentThreadId();

// The operating-system version the run time reports; a setting so tests can play each family.
struct OsVersion {
    uint32_t nMajor = 6;
    uint32_t nMinor = 1;
    uint32_t nBuild = 7601;
    uint32_t nPlatformId = 2;
    std::string sServicePack;
};
OsVersion GetVersionEx();
void SetReportedVersion(const OsVersion& p_oVersion);
void ResetReportedVersion();

} // namespace kx::window
