/*
 * Keeps a process-wide table of running timers and hands the ticking to whichever driver is
 * installed. SetTimer enters a record and then asks the driver to start it; the driver comes back
 * through FireTimer, which looks the record up and runs its callback on the owning thread. One
 * mutex guards the table, and it is released before calls to StartTimer, StopTimer or a callback,
 * since these may come back into the functions here.
 */
#include <kolvex/loop/MessageLoop.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <kolvex/loop/VirtualClock.h>

namespace kx::loop {

namespace {

struct TimerRecord {
    std::shared_ptr<const TimerCallback> fnCallback; // shared so a callback outlives its own KillTimer
    std::thread::id owner;
};

struct TimerTable {
    std::mutex mutex;
    std::unordered_map<TimerId, TimerRecord> timers;
    TimerId nNextId = 1;
    TimerDriver* pDriver = nullptr;
    std::atomic<bool> bRefuse{false};
};

TimerTable& Table() {
    static TimerTable table;
    return table;
}

// The caller holds the table's mutex, which guards pDriver.
TimerDriver& DriverLocked(TimerTable& p_t) {
    return p_t.pDriver != nullptr ? *p_t.pDriver : VirtualClock::Instance();
}

// Timers die with the thread that set them (a later thread may even get the same id).
struct ThreadTimers {
    bool bUsed = false;
    ~ThreadTimers() {
        TimerTable& t = Table();
        // Ids are gathered first because KillTimer locks the same non-recursive mutex and erases
        // from the map being walked.
        std::vector<TimerId> ids;
        {
            std::lock_guard lock(t.mutex);
            for (const auto& [id, record] : t.timers) {
                if (record.owner == std::this_thread::get_id()) {
                    ids.push_back(id);
                }
            }
        }
        for (TimerId id : ids) {
            KillTimer(id);
        }
    }
};
thread_local ThreadTimers t_oThreadTimers;

void ReportCallbackFailure(TimerId p_nId, const char* p_sWhat) {
    std::fprintf(stderr, "kx::loop: the callback of timer %u failed: %s\n", p_nId, p_sWhat);
}

} // namespace

bool SetTimerDriver(TimerDriver* p_pDriver) {
    TimerTable& t = Table();
    std::lock_guard lock(t.mutex);
    // Records don't name their driver, so after a swap KillTimer would send StopTimer to one that
    // never started the timer.
    if (!t.timers.empty()) {
        return false;
    }
    t.pDriver = p_pDriver;
    return true;
}

TimerDriver& CurrentTimerDriver() {
    TimerTable& t = Table();
    std::lock_guard lock(t.mutex);
    return DriverLocked(t);
}

TimerId SetTimer(uint32_t p_nIntervalMs, TimerCallback p_fnCallback) {
    TimerTable& t = Table();
    if (t.bRefuse.load() || !p_fnCallback) {
        return 0;
    }
    // Touching the thread_local constructs it for this thread, so that its destructor runs at
    // thread end.
    t_oThreadTimers.bUsed = true;
    TimerId id = 0;
    TimerDriver* driver = nullptr;
    {
        std::lock_guard lock(t.mutex);
        // After 2147483647 the next candidate is 1; ids still in the table are skipped, and 0 is
        // never given out.
        do {
            id = t.nNextId;
            t.nNextId = t.nNextId >= 0x7FFFFFFFu ? 1 : t.nNextId + 1; // stays a positive 32-bit value
        } while (t.timers.contains(id));
        t.timers.emplace(id, TimerRecord{std::make_shared<const TimerCallback>(std::move(p_fnCallback)),
                                         std::this_thread::get_id()});
        driver = &DriverLocked(t);
    }
    // The driver is asked outside the lock: it may take its own.
    if (!driver->StartTimer(id, p_nIntervalMs < 1 ? 1 : p_nIntervalMs)) {
        std::lock_guard lock(t.mutex);
        t.timers.erase(id);
        return 0;
    }
    return id;
}

bool KillTimer(TimerId p_nId) {
    TimerTable& t = Table();
    TimerDriver* driver = nullptr;
    {
        std::lock_guard lock(t.mutex);
        if (t.timers.erase(p_nId) == 0) {
            return false;
        }
        // Read under the same lock as the erase: once the table is empty, another thread may
        // install a different driver.
        driver = &DriverLocked(t);
    }
    driver->StopTimer(p_nId);
    return true;
}

bool FireTimer(TimerId p_nId) {
    TimerTable& t = Table();
    std::shared_ptr<const TimerCallback> callback;
    TimerDriver* driver = nullptr;
    {
        std::lock_guard lock(t.mutex);
        auto it = t.timers.find(p_nId);
        // A timer killed since the driver chose it ends here, as does a call from a thread that
        // doesn't own it.
        if (it == t.timers.end() || it->second.owner != std::this_thread::get_id()) {
            return false;
        }
        callback = it->second.fnCallback;
        driver = &DriverLocked(t);
    }
    // The loop is the edge: nothing a callback throws goes further.
    try {
        (*callback)(p_nId, driver->TickCount());
    } catch (const std::exception& e) {
        ReportCallbackFailure(p_nId, e.what());
    } catch (...) {
        ReportCallbackFailure(p_nId, "unknown error");
    }
    // Also true when the callback threw.
    return true;
}

size_t RunningTimerCount() {
    TimerTable& t = Table();
    std::lock_guard lock(t.mutex);
    return t.timers.size();
}

// Timers already running keep firing.
void SetRefuseTimers(bool p_bRefuse) {
    Table().bRefuse.store(p_bRefuse);
}

} // namespace kx::loop
