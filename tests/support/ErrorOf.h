#pragma once
// The number of the automation error a piece of code raises, 0 when it raises none.

#include <functional>
#include <string>

#include <kolvex/automation/AutomationError.h>

namespace kxtest {

// The description lands in p_pDescription when one is given.
inline int32_t ErrorOf(const std::function<void()>& p_fn, std::string* p_pDescription = nullptr) {
    try {
        p_fn();
    } catch (const kx::AutomationError& e) {
        if (p_pDescription != nullptr) {
            *p_pDescription = e.Description();
        }
        return e.Number();
    }
    return 0;
}

// The same, with the whole error kept for a closer look (its source, say).
inline int32_t ErrorOf(const std::function<void()>& p_fn, kx::AutomationError* p_pError) {
    try {
        p_fn();
    } catch (const kx::AutomationError& e) {
        *p_pError = e;
        return e.Number();
    }
    return 0;
}

} // namespace kxtest
