#pragma once
// A lock for very short critical sections that costs one atomic exchange when nobody else
// holds it (the release is a plain store). Waiters spin briefly, then yield their time slice,
// so a holder that was preempted still gets to finish. Meets the Lockable requirements.

#include <atomic>
#include <thread>

namespace kx::window {

class SpinLock {
public:
    void lock() noexcept {
        if (m_bHeld.exchange(true, std::memory_order_acquire)) [[unlikely]] {
            LockContended();
        }
    }
    bool try_lock() noexcept {
        return !m_bHeld.load(std::memory_order_relaxed) && !m_bHeld.exchange(true, std::memory_order_acquire);
    }
    void unlock() noexcept { m_bHeld.store(false, std::memory_order_release); }

private:
    // Out of line, so that the uncontended lock costs its callers no saved registers.
    [[gnu::noinline, gnu::cold]] void LockContended() noexcept {
        do {
            for (int spins = 0; m_bHeld.load(std::memory_order_relaxed); ++spins) {
                if (spins >= 64) {
                    std::this_thread::yield();
                }
            }
        } while (m_bHeld.exchange(true, std::memory_order_acquire));
    }

    std::atomic<bool> m_bHeld{false};
};

} // namespace kx::window
