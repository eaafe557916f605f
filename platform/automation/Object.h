#pragma once
// The base of every automation-visible class: a type name, and late-bound calls served
// from the class's member table.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <kolvex/automation/MemberTable.h>
#include <kolvex/automation/Variant.h>

#pragma GCC visibility push(default)

namespace kx {

class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    virtual std::string TypeName() const = 0;

    // Runs the named member. A missing member, or one that does not serve this kind of
    // call, raises 438; the member's own errors reach the caller unchanged.
    Variant Invoke(std::string_view p_sMember, ECallKind p_eKind, Args p_aArgs);
    bool HasMember(std::string_view p_sMember) const { return Members().Find(p_sMember) != nullptr; }

protected:
    virtual const MemberTable& Members() const = 0;
};

// Late-bound calls on an object reference; none raises 91.
Variant CallByName(const ObjectRef& p_oTarget, std::string_view p_sMember, ECallKind p_eKind,
                   std::vector<Variant> p_aArgs = {});
Variant GetProperty(const ObjectRef& p_oTarget, std::string_view p_sMember, std::vector<Variant> p_aArgs = {});
void LetProperty(const ObjectRef& p_oTarget, std::string_view p_sMember, Variant p_vValue);
void SetProperty(const ObjectRef& p_oTarget, std::string_view p_sMember, Variant p_vValue);
Variant CallMethod(const ObjectRef& p_oTarget, std::string_view p_sMember, std::vector<Variant> p_aArgs = {});

// The type name of a value as a late-bound caller sees it.
std::string TypeName(const Variant& p_vValue);

} // namespace kx

#pragma GCC visibility pop
