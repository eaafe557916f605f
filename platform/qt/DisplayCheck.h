#pragma once
// Whether Qt can start a GUI in this process: Qt aborts the process when its platform
// plugin is missing or the display cannot be opened, so the backend asks first and raises
// a clear error instead.

#include <string>

#pragma GCC visibility push(default)

namespace kx::qt {

// Empty when a platform Qt would pick can start; else why none can. A local X server seen
// listening is not connected to; a display that can only be told by connecting keeps that
// connection until ReleaseDisplayCheck, so that the server, which resets when its last
// client leaves, is not resetting when Qt connects.
std::string WhyNoDisplay();
// Lets the check's connection go, once Qt has its own (the Qt backend does so).
void ReleaseDisplayCheck();

} // namespace kx::qt

#pragma GCC visibility pop
