#pragma once
// Message values (wParam, lParam, results) are pointer-sized; a late-bound caller sees one as
// a Long when it fits and as a Double otherwise, and may pass either.

#include <cstdint>

#include <kolvex/automation/Variant.h>

namespace kolvex {

kx::Variant MessageValueToVariant(intptr_t p_nValue);
// Raises 13 for a value of no numeric meaning, 6 for one outside the pointer-sized range.
intptr_t MessageValueFromVariant(const kx::Variant& p_vValue);

} // namespace kolvex
