#include "hook/MessageValue.h"

#include <cmath>

#include <kolvex/automation/AutomationError.h>

namespace kolvex {

kx::Variant MessageValueToVariant(intptr_t p_nValue) {
    if (p_nValue >= INT32_MIN && p_nValue <= INT32_MAX) {
        return kx::Variant(static_cast<int32_t>(p_nValue));
    }
    return kx::Variant(static_cast<double>(p_nValue));
}

intptr_t MessageValueFromVariant(const kx::Variant& p_vValue) {
    if (p_vValue.Type() != kx::Variant::EType::vtDouble) {
        return p_vValue.ToLong();
    }
    double d = std::nearbyint(p_vValue.ToDouble()); // the default rounding: halves to even
    // 2^63 is the first double outside the range; -2^63 is the last one inside.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
        kx::RaiseRunTime(kx::rteOverflow);
    }
    return static_cast<intptr_t>(d);
}

} // namespace kolvex
