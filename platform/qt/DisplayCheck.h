#pragma once
// Whether Qt can start a GUI in this process: Qt aborts the process when its platform
// plugin is missing or the display cannot be opened, so the backend asks first and raises
// a clear error instead.

#include <string>

#pragma GCC visibility push(default)

namespace kx::qt {

// Empty when a platform Qt would pick can start; else why none can.
std::string WhyNoDisplay();

} // namespace kx::qt

#pragma GCC visibility pop
