/*
 * Translates between JSON values, Variants and the settings a form file stores for a user control.
 * Loading goes through ToVariant and ExtenderLet, saving through ExtenderGet and ToJson, so the
 * two directions have to agree on types and names.
 */
#include <kolvex/container/internal/StoredFormValues.h>

#include <algorithm>
#include <cmath>

#include <kolvex/automation/AutomationError.h>

namespace kx::container {

using nlohmann::json;

bool IsExtenderSetting(std::string_view p_s) {
    return std::any_of(std::begin(kExtenderSettings), std::end(kExtenderSettings),
                       [p_s](const char* e) { return p_s == e; });
}

// Any name not tested here falls through to Enabled, so callers pass only names from
// kExtenderSettings.
Variant ExtenderGet(const forms::Control& p_ctl, std::string_view p_s) {
    if (p_s == "Left")
        return p_ctl.Left();
    if (p_s == "Top")
        return p_ctl.Top();
    if (p_s == "Width")
        return p_ctl.Width();
    if (p_s == "Height")
        return p_ctl.Height();
    if (p_s == "Visible")
        return Variant::Boolean(p_ctl.Visible());
    return Variant::Boolean(p_ctl.Enabled());
}

void ExtenderLet(forms::Control& p_ctl, std::string_view p_s, const Variant& p_v) {
    if (p_s == "Left")
        p_ctl.SetLeft(p_v.ToLong());
    else if (p_s == "Top")
        p_ctl.SetTop(p_v.ToLong());
    else if (p_s == "Width")
        p_ctl.SetWidth(p_v.ToLong());
    else if (p_s == "Height")
        p_ctl.SetHeight(p_v.ToLong());
    else if (p_s == "Visible")
        p_ctl.SetVisible(p_v.ToBool());
    else
        p_ctl.SetEnabled(p_v.ToBool());
}

// Whole numbers become a 32-bit Variant when they fit and a double otherwise: 1200 stays whole,
// 3000000000 does not.
Variant ToVariant(const json& p_j) {
    switch (p_j.type()) {
    case json::value_t::boolean:
        return Variant(p_j.get<bool>());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: {
        // Large unsigned values are taken out first, as one above the signed 64-bit range would
        // turn negative in the conversion below.
        if (p_j.is_number_unsigned() &&
            p_j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            return Variant(p_j.get<double>());
        }
        int64_t n = p_j.get<int64_t>();
        if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
            return Variant(static_cast<int32_t>(n));
        }
        return Variant(static_cast<double>(n));
    }
    case json::value_t::number_float:
        return Variant(p_j.get<double>());
    case json::value_t::string:
        return Variant(p_j.get<std::string>());
    default:
        return {};
    }
}

json ToJson(const Variant& p_v) {
    using T = Variant::EType;
    switch (p_v.Type()) {
    case T::vtEmpty:
        return nullptr;
    case T::vtBoolean:
        return p_v.ToBool() != 0;
    case T::vtInteger:
    case T::vtLong:
        return p_v.ToLong();
    case T::vtSingle:
    case T::vtDouble: {
        double d = p_v.ToDouble();
        // A double without a fraction is written as a whole number, 1200 and not 1200.0. From 1e15
        // upward it stays a double, which keeps the cast within range.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
            return static_cast<int64_t>(d);
        }
        return d;
    }
    case T::vtString:
        return p_v.ToString();
    case T::vtObject:
        break;
    }
    // Reached only for an object, which has no JSON form.
    RaiseRunTime(rteInvalidPropertyValue, "an object cannot be stored in a form file");
}

} // namespace kx::container
