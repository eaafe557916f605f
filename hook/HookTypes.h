#pragma once
// The type descriptions of the public message-hook and timer types, for the library's type
// library to collect.

#include <vector>

#include <kolvex/automation/TypeDescription.h>

namespace kolvex {

// ISubclass, GSubclass, EMsgResponse, CTimer, EErrorTimer and ColClickCatcher, in that order.
std::vector<kx::TypeDescription> HookTypeDescriptions();

} // namespace kolvex
