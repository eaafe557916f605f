#pragma once
// How a message handler wants the window's previous procedure to run around its own call.

#include <cstdint>

namespace kolvex {

enum EMsgResponse : int32_t {
    emrConsume = 0,     // the previous procedure does not run; the handler's result stands
    emrPostProcess = 1, // the handler first, then the previous procedure, whose result stands
    emrPreprocess = 2,  // the previous procedure first (its result dropped), then the handler
};

} // namespace kolvex
