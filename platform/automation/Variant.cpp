/*
 * Implements the conversions of Variant. Each one switches on Type(), which is the index of the
 * stored alternative, so the order of EType must match the order of the std::variant or std::get
 * throws. Strings go through the NumberText functions, and floating-point values bound for a whole
 * number go through RoundToLong.
 */
#include <kolvex/automation/Variant.h>

#include <charconv>
#include <cmath>
#include <limits>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/CaseFold.h>
#include <kolvex/automation/NumberText.h>
#include <kolvex/automation/Object.h>

namespace kx {

void RaiseTypeMismatch() { RaiseRunTime(rteTypeMismatch); }

int32_t RoundToLong(double p_d) {
    // nearbyint rounds in the default mode: to nearest, halves to even.
    double r = std::nearbyint(p_d);
    // The test runs on the rounded value: 2147483647.4 passes, while 2147483647.5 rounds to
    // 2147483648 and raises. NaN needs its own test because it compares false with both limits,
    // and casting it to an integer would be undefined.
    if (std::isnan(r) || r < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
        r > static_cast<double>(std::numeric_limits<int32_t>::max())) {
        RaiseRunTime(rteOverflow);
    }
    return static_cast<int32_t>(r);
}

// Goes by the stored type alone, so the string "12" and an empty variant are not numeric although
// ToLong converts both.
bool Variant::IsNumeric() const {
    switch (Type()) {
    case EType::vtBoolean:
    case EType::vtInteger:
    case EType::vtLong:
    case EType::vtSingle:
    case EType::vtDouble: return true;
    default: return false;
    }
}

int32_t Variant::ToLong() const {
    switch (Type()) {
    case EType::vtEmpty: return 0;
    // Gives the stored 16 bits as a number: -1 for vbTrue, but 5 for a value made by
    // BooleanBits(5).
    case EType::vtBoolean: return std::get<BoolBox>(m_vValue).n;
    case EType::vtInteger: return std::get<int16_t>(m_vValue);
    case EType::vtLong: return std::get<int32_t>(m_vValue);
    case EType::vtSingle: return RoundToLong(std::get<float>(m_vValue));
    case EType::vtDouble: return RoundToLong(std::get<double>(m_vValue));
    case EType::vtString: return TextToLong(std::get<std::string>(m_vValue));
    case EType::vtObject: break;
    }
    RaiseTypeMismatch();
}

int16_t Variant::ToInteger() const {
    // Rounding comes before the range check, so 32767.4 gives 32767 and 32767.5 raises.
    int32_t n = ToLong();
    if (n < std::numeric_limits<int16_t>::min() || n > std::numeric_limits<int16_t>::max()) {
        RaiseRunTime(rteOverflow);
    }
    return static_cast<int16_t>(n);
}

VBool Variant::ToBool() const {
    switch (Type()) {
    case EType::vtEmpty: return vbFalse;
    case EType::vtBoolean: return std::get<BoolBox>(m_vValue).n;
    case EType::vtString: {
        const std::string& s = std::get<std::string>(m_vValue);
        // The words are compared without trimming; " True" goes on to the number parser and raises
        // a type mismatch.
        if (text::EqualsNoCase(s, "True")) {
            return vbTrue;
        }
        if (text::EqualsNoCase(s, "False")) {
            return vbFalse;
        }
        return ToVBool(TextToDouble(s) != 0.0);
    }
    case EType::vtObject: RaiseTypeMismatch();
    // Tests the unrounded value, so 0.4 is true although ToLong would give 0.
    default: return ToVBool(ToDouble() != 0.0);
    }
}

double Variant::ToDouble() const {
    switch (Type()) {
    case EType::vtEmpty: return 0.0;
    case EType::vtBoolean: return std::get<BoolBox>(m_vValue).n;
    case EType::vtInteger: return std::get<int16_t>(m_vValue);
    case EType::vtLong: return std::get<int32_t>(m_vValue);
    case EType::vtSingle: return std::get<float>(m_vValue);
    case EType::vtDouble: return std::get<double>(m_vValue);
    case EType::vtString: return TextToDouble(std::get<std::string>(m_vValue));
    case EType::vtObject: break;
    }
    RaiseTypeMismatch();
}

float Variant::ToSingle() const {
    double d = ToDouble();
    // Only finite values are checked; infinities and NaN pass into the float unchanged.
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        RaiseRunTime(rteOverflow);
    }
    return static_cast<float>(d);
}

namespace {
// Without a format argument, to_chars writes the shortest text that reads back as the same value
// of type F. Floats must therefore not be widened first: 0.1f gives "0.1", but as a double it
// would give "0.10000000149011612". That text always fits the 64 bytes.
template <class F>
std::string ShortestText(F p_f) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), p_f);
    std::string s(buf, end);
    for (char& c : s) {
        // Exponents are shown with a capital letter, so 1e20 reads "1E+20".
        if (c == 'e') {
            c = 'E';
        }
    }
    return s;
}
} // namespace

std::string Variant::ToString() const {
    switch (Type()) {
    case EType::vtEmpty: return {};
    case EType::vtBoolean: return std::get<BoolBox>(m_vValue).n != 0 ? "True" : "False";
    case EType::vtInteger: return std::to_string(std::get<int16_t>(m_vValue));
    case EType::vtLong: return std::to_string(std::get<int32_t>(m_vValue));
    case EType::vtSingle: return ShortestText(std::get<float>(m_vValue));
    case EType::vtDouble: return ShortestText(std::get<double>(m_vValue));
    case EType::vtString: return std::get<std::string>(m_vValue);
    case EType::vtObject: break;
    }
    RaiseTypeMismatch();
}

// A null reference counts as an object and is returned as null; an empty variant is not an object
// and raises.
ObjectRef Variant::ToObject() const {
    if (Type() != EType::vtObject) {
        RaiseTypeMismatch();
    }
    return std::get<ObjectRef>(m_vValue);
}

std::string Variant::TypeName() const {
    switch (Type()) {
    case EType::vtEmpty: return "Empty";
    case EType::vtBoolean: return "Boolean";
    case EType::vtInteger: return "Integer";
    case EType::vtLong: return "Long";
    case EType::vtSingle: return "Single";
    case EType::vtDouble: return "Double";
    case EType::vtString: return "String";
    case EType::vtObject: break;
    }
    // Only vtObject gets here, so std::get cannot throw. The name comes from the object's own
    // virtual TypeName.
    const ObjectRef& o = std::get<ObjectRef>(m_vValue);
    return o ? o->TypeName() : "Nothing";
}

} // namespace kx
