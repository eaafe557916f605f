#pragma once
// The process-wide window table: handles, owners, window procedures and named window
// properties, with the calls through which the system hooks and messages windows. Every call
// is safe from any thread; none holds the table while a window procedure runs. Sending a
// message to a window the table gave out takes no lock.

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

namespace kx::window {

class PropertyTable;

using WindowProcPtr = intptr_t (*)(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam);

inline constexpr int32_t GWL_WNDPROC = -4;

struct CreateOptions {
    uint32_t nProcessId = 0;        // 0: the calling process; another id plays a foreign window
    bool bRefuseProcChange = false; // the procedure slot refuses SetWindowLong
    int32_t nHandle = 0;            // 0: the next free handle; a test may ask for one (even negative)
};

// The procedure of a window created without one: answers 0 to every message.
intptr_t DefWindowProc(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam);

// A new window with the given procedure (DefWindowProc when none), owned by the calling thread. Handles given
// out are positive and never reused; an asked-for handle already in use gives 0.
int32_t CreateWindow(WindowProcPtr p_fnProc, const CreateOptions& p_oOptions = {});
bool DestroyWindow(int32_t p_nHwnd);
bool IsWindow(int32_t p_nHwnd);

// Replaces a window value; for GWL_WNDPROC the new procedure. Returns the replaced value,
// 0 on failure (no such window, a refused slot, another index).
intptr_t SetWindowLong(int32_t p_nHwnd, int32_t p_nIndex, intptr_t p_nValue);
intptr_t GetWindowLong(int32_t p_nHwnd, int32_t p_nIndex);

// Runs a procedure stored as a value; 0 for no procedure.
intptr_t CallWindowProc(intptr_t p_nProc, int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam,
                        intptr_t p_nLParam);
// Calls the window's current procedure; 0 for a window that does not exist.
intptr_t SendMessage(int32_t p_nHwnd, uint32_t p_nMsg, intptr_t p_nWParam, intptr_t p_nLParam);

// Named values of a window; an absent name reads 0. Names compare without regard to ASCII
// case. Reads allocate nothing, so a window procedure may read several per message.
intptr_t GetProp(int32_t p_nHwnd, std::string_view p_sName);
// Several values read at one moment (p_aValues as long as p_aNames).
void GetProps(int32_t p_nHwnd, std::span<const std::string_view> p_aNames, std::span<intptr_t> p_aValues);
bool SetProp(int32_t p_nHwnd, std::string_view p_sName, intptr_t p_nValue);
intptr_t RemoveProp(int32_t p_nHwnd, std::string_view p_sName);

// Follows the change stamp of one window's properties without a lock or a lookup. Every
// SetProp and RemoveProp of the window, and its end, gives the window a stamp that no window
// ever had before, so an unchanged stamp means unchanged properties of the same window.
class PropsStamp {
public:
    // 0 when nothing is followed.
    uint64_t Now() const noexcept { return m_pStamp->load(std::memory_order_acquire); }

private:
    friend uint64_t ReadPropsWith(int32_t, PropsStamp&, void (*)(void*, const PropertyTable&), void*);
    static inline const std::atomic<uint64_t> s_nNone{0};
    const std::atomic<uint64_t>* m_pStamp = &s_nNone; // stays readable after the window has gone
};

// Runs p_fnRead(p_pContext, properties) on the window's properties at one moment, under the
// table's lock (so p_fnRead must not call back into the window table), and makes p_oStamp
// follow the window. Returns the stamp those properties had; 0, without calling p_fnRead,
// for no window.
uint64_t ReadPropsWith(int32_t p_nHwnd, PropsStamp& p_oStamp, void (*p_fnRead)(void*, const PropertyTable&),
                       void* p_pContext);
template <typename F>
uint64_t ReadProps(int32_t p_nHwnd, PropsStamp& p_oStamp, F& p_fnRead) {
    return ReadPropsWith(
        p_nHwnd, p_oStamp, [](void* p_p, const PropertyTable& p_oProps) { (*static_cast<F*>(p_p))(p_oProps); },
        &p_fnRead);
}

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

#pragma GCC visibility pop
