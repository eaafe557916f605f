#pragma once
// The error codes of the timer service.

#include <cstdint>

namespace kolvex {

enum EErrorTimer : int32_t {
    eeBaseTimer = 13650,
    eeTooManyTimers = 13651,
    eeCantCreateTimer = 13652,
};

} // namespace kolvex
