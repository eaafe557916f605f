#pragma once
// The number of the automation error a piece of code raises, 0 when it raises none.

#include <functional>

#include "platform/automation/AutomationError.h"

namespace kxtest {

inline int32_t ErrorOf(const std::function<void()>& p_fn) {
    try {
        p_fn();
    } catch (const kx::AutomationError& e) {
        return e.Number();
    }
    return 0;
}

} // namespace kxtest
