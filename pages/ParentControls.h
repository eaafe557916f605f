#pragma once
// The controls beside the add-on, as both pages walk them late-bound: the form's controls in
// the form's order when the add-on's MyParent is a form, else its parent's controls
// (MyParentControls 0 to MyParentControlsCount - 1), as the add-on itself looks for its list.

#include <vector>

#include <kolvex/automation/Object.h>

namespace kolvex {

std::vector<kx::ObjectRef> ParentControlsOf(const kx::ObjectRef& p_oAddOn);

} // namespace kolvex
