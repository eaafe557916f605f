#pragma once
// The declarative table from which an automation class serves late-bound calls: one entry
// per member, names compared without regard to case.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/Variant.h>

#pragma GCC visibility push(default)

namespace kx {

enum class ECallKind : uint8_t { ckGet, ckLet, ckSet, ckMethod };

// Arguments of a late-bound call; a by-reference argument is written back in place.
// For a property let or set the value is the last argument.
using Args = std::span<Variant>;
using MemberFn = std::function<Variant(Object&, Args)>;

struct MemberEntry {
    std::string sName;
    MemberFn fnGet, fnLet, fnSet, fnCall;
    std::string sHelp;
    std::string sParams;   // shown in the type description, e.g. "(hwnd As Long)"
    bool bHidden = false;

    MemberEntry&& Help(std::string p_s) && { sHelp = std::move(p_s); return std::move(*this); }
    MemberEntry&& Params(std::string p_s) && { sParams = std::move(p_s); return std::move(*this); }
    MemberEntry&& Hidden() && { bHidden = true; return std::move(*this); }
};

class MemberTable {
public:
    MemberTable(std::initializer_list<MemberEntry> p_aEntries);
    // A table that also serves the members of a base table (an implemented interface).
    MemberTable(const MemberTable& p_oBase, std::initializer_list<MemberEntry> p_aEntries);

    const MemberEntry* Find(std::string_view p_sName) const;
    const std::vector<MemberEntry>& Entries() const { return m_aEntries; }

private:
    void Index();
    std::vector<MemberEntry> m_aEntries;
    std::unordered_map<std::string, size_t> m_mByFoldedName;
};

// Conversion of a variant to the parameter type of a bound setter.
template <class T>
struct FromVariant;
template <> struct FromVariant<Variant> { static Variant Get(const Variant& p_v) { return p_v; } };
template <> struct FromVariant<std::string> { static std::string Get(const Variant& p_v) { return p_v.ToString(); } };
template <> struct FromVariant<int32_t> { static int32_t Get(const Variant& p_v) { return p_v.ToLong(); } };
template <> struct FromVariant<int16_t> { static int16_t Get(const Variant& p_v) { return p_v.ToInteger(); } };
template <> struct FromVariant<float> { static float Get(const Variant& p_v) { return p_v.ToSingle(); } };
template <> struct FromVariant<double> { static double Get(const Variant& p_v) { return p_v.ToDouble(); } };
template <> struct FromVariant<bool> { static bool Get(const Variant& p_v) { return p_v.ToBool() != 0; } };
template <class U>
struct FromVariant<std::shared_ptr<U>> {
    static std::shared_ptr<U> Get(const Variant& p_v) { return p_v.ToObjectOf<U>(); }
};

namespace detail {
template <class S>
struct SetterArg {
    using type = Variant;
};
template <class C, class A>
struct SetterArg<void (C::*)(A)> {
    using type = std::remove_cvref_t<A>;
};
template <class T>
inline constexpr bool kIsObjectRef = false;
template <class U>
inline constexpr bool kIsObjectRef<std::shared_ptr<U>> = true;

inline void ExpectArgs(Args p_aArgs, size_t p_nCount) {
    if (p_aArgs.size() != p_nCount) {
        RaiseRunTime(rteWrongArguments);
    }
}
} // namespace detail

// Builders of table entries for class T. A getter is a member function or a callable
// taking T&; a setter is a member function taking one value or a callable (T&, const Variant&).
template <class T>
struct Bind {
    template <class G>
    static MemberEntry Get(std::string p_sName, G p_fnGetter) {
        MemberEntry e;
        e.sName = std::move(p_sName);
        e.fnGet = [p_fnGetter](Object& o, Args a) -> Variant {
            detail::ExpectArgs(a, 0);
            return Variant(std::invoke(p_fnGetter, static_cast<T&>(o)));
        };
        return e;
    }

    // Read and write; the write is a property set when the value is an object reference.
    template <class G, class S>
    static MemberEntry Prop(std::string p_sName, G p_fnGetter, S p_fnSetter) {
        MemberEntry e = Get(std::move(p_sName), p_fnGetter);
        using A = typename detail::SetterArg<S>::type;
        MemberFn put = [p_fnSetter](Object& o, Args a) -> Variant {
            detail::ExpectArgs(a, 1);
            std::invoke(p_fnSetter, static_cast<T&>(o), FromVariant<A>::Get(a[0]));
            return {};
        };
        if constexpr (detail::kIsObjectRef<A>) {
            e.fnSet = std::move(put);
        } else {
            e.fnLet = std::move(put);
        }
        return e;
    }

    // A 16-bit Boolean property, seen late-bound as a Boolean.
    template <class G, class S>
    static MemberEntry BoolProp(std::string p_sName, G p_fnGetter, S p_fnSetter) {
        MemberEntry e;
        e.sName = std::move(p_sName);
        e.fnGet = [p_fnGetter](Object& o, Args a) -> Variant {
            detail::ExpectArgs(a, 0);
            return Variant::Boolean(static_cast<VBool>(std::invoke(p_fnGetter, static_cast<T&>(o))));
        };
        e.fnLet = [p_fnSetter](Object& o, Args a) -> Variant {
            detail::ExpectArgs(a, 1);
            std::invoke(p_fnSetter, static_cast<T&>(o), a[0].ToBool());
            return {};
        };
        return e;
    }

    // A method: a member function without arguments, or a callable (T&, Args).
    template <class F>
    static MemberEntry Method(std::string p_sName, F p_fn) {
        MemberEntry e;
        e.sName = std::move(p_sName);
        e.fnCall = [p_fn](Object& o, Args a) -> Variant {
            T& self = static_cast<T&>(o);
            if constexpr (std::is_invocable_v<F, T&, Args>) {
                using R = std::invoke_result_t<F, T&, Args>;
                if constexpr (std::is_void_v<R>) {
                    std::invoke(p_fn, self, a);
                    return {};
                } else {
                    return Variant(std::invoke(p_fn, self, a));
                }
            } else {
                detail::ExpectArgs(a, 0);
                using R = std::invoke_result_t<F, T&>;
                if constexpr (std::is_void_v<R>) {
                    std::invoke(p_fn, self);
                    return {};
                } else {
                    return Variant(std::invoke(p_fn, self));
                }
            }
        };
        return e;
    }

    // An entry written out in full: any of get, let, set and call as callables (T&, Args).
    static MemberEntry Raw(std::string p_sName, MemberFn p_fnGet, MemberFn p_fnLet = {}, MemberFn p_fnSet = {},
                           MemberFn p_fnCall = {}) {
        MemberEntry e;
        e.sName = std::move(p_sName);
        e.fnGet = std::move(p_fnGet);
        e.fnLet = std::move(p_fnLet);
        e.fnSet = std::move(p_fnSet);
        e.fnCall = std::move(p_fnCall);
        return e;
    }
};

} // namespace kx

#pragma GCC visibility pop
