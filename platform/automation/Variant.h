#pragma once
// The automation variant: the value a late-bound call passes and returns, with the
// conversions a caller of such a member relies on.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#pragma GCC visibility push(default)

namespace kx {

// 16-bit Boolean: -1 true, 0 false; a stored value may be any 16-bit number.
using VBool = int16_t;
inline constexpr VBool vbTrue = -1;
inline constexpr VBool vbFalse = 0;
inline constexpr VBool ToVBool(bool p_b) { return p_b ? vbTrue : vbFalse; }

class Object;
using ObjectRef = std::shared_ptr<Object>;

class Variant {
public:
    enum class EType : uint8_t { vtEmpty, vtBoolean, vtInteger, vtLong, vtSingle, vtDouble, vtString, vtObject };

    Variant() = default;
    Variant(bool p_b) : m_vValue(BoolBox{ToVBool(p_b)}) {}
    Variant(int16_t p_n) : m_vValue(p_n) {}
    Variant(int32_t p_n) : m_vValue(p_n) {}
    Variant(float p_f) : m_vValue(p_f) {}
    Variant(double p_d) : m_vValue(p_d) {}
    Variant(std::string p_s) : m_vValue(std::move(p_s)) {}
    Variant(std::string_view p_s) : m_vValue(std::string(p_s)) {}
    Variant(const char* p_s) : m_vValue(std::string(p_s)) {}
    Variant(std::nullptr_t) : m_vValue(ObjectRef()) {}
    template <class T>
        requires std::derived_from<T, Object>
    Variant(std::shared_ptr<T> p_o) : m_vValue(ObjectRef(std::move(p_o))) {}

    // A Boolean from a 16-bit Boolean (any non-zero is true).
    static Variant Boolean(VBool p_b) { return Variant(p_b != 0); }
    // A Boolean that keeps the 16 bits it is given, for a store that keeps any value.
    static Variant BooleanBits(VBool p_b) {
        Variant v;
        v.m_vValue = BoolBox{p_b};
        return v;
    }

    EType Type() const { return static_cast<EType>(m_vValue.index()); }
    bool IsEmpty() const { return Type() == EType::vtEmpty; }
    bool IsObject() const { return Type() == EType::vtObject; }
    bool IsNothing() const { return IsObject() && !std::get<ObjectRef>(m_vValue); }
    bool IsString() const { return Type() == EType::vtString; }
    bool IsNumeric() const;   // Boolean, integers and floating point

    // Conversions as a late-bound caller sees them: numbers round halves to the even
    // neighbour, a value outside the range raises 6, a value of no numeric meaning 13.
    int32_t ToLong() const;
    int16_t ToInteger() const;
    VBool ToBool() const;
    float ToSingle() const;
    double ToDouble() const;
    std::string ToString() const;
    ObjectRef ToObject() const;   // an object (possibly none); anything else raises 13

    template <class T>
    std::shared_ptr<T> ToObjectOf() const;   // none stays none; another class raises 13

    // The type name a caller of TypeName() would see ("Long", "String", "Nothing", ...).
    std::string TypeName() const;

    friend bool operator==(const Variant& p_a, const Variant& p_b) { return p_a.m_vValue == p_b.m_vValue; }

private:
    struct BoolBox {
        VBool n;
        friend bool operator==(BoolBox p_a, BoolBox p_b) { return p_a.n == p_b.n; }
    };
    std::variant<std::monostate, BoolBox, int16_t, int32_t, float, double, std::string, ObjectRef> m_vValue;
};

[[noreturn]] void RaiseTypeMismatch();

template <class T>
std::shared_ptr<T> Variant::ToObjectOf() const {
    ObjectRef o = ToObject();
    if (!o) {
        return {};
    }
    auto typed = std::dynamic_pointer_cast<T>(o);
    if (!typed) {
        RaiseTypeMismatch();
    }
    return typed;
}

// Rounds to a signed 32-bit number, halves to the even neighbour; outside the range raises 6.
int32_t RoundToLong(double p_d);

} // namespace kx

#pragma GCC visibility pop
