/*
 * Carries out late-bound calls: the free functions check the reference and pass a call kind to
 * Object::Invoke, which finds the entry in the class's member table and runs the callable that
 * serves that kind.
 */
#include <kolvex/automation/Object.h>

#include <utility>

#include <kolvex/automation/AutomationError.h>

namespace kx {

Variant Object::Invoke(std::string_view p_sMember, ECallKind p_eKind, Args p_aArgs) {
    const MemberEntry* entry = Members().Find(p_sMember);
    if (entry == nullptr) {
        RaiseRunTime(rteNoSuchMember);
    }
    // A read may run a method and a call may read a property, as late binding does.
    const MemberFn* fn = nullptr;
    switch (p_eKind) {
    // Get and method calls fall back on each other, but let and set do not. An entry from
    // Bind::Prop with an object-valued setter has only fnSet, so LetProperty on it raises.
    case ECallKind::ckGet: fn = entry->fnGet ? &entry->fnGet : entry->fnCall ? &entry->fnCall : nullptr; break;
    case ECallKind::ckMethod: fn = entry->fnCall ? &entry->fnCall : entry->fnGet ? &entry->fnGet : nullptr; break;
    case ECallKind::ckLet: fn = entry->fnLet ? &entry->fnLet : nullptr; break;
    case ECallKind::ckSet: fn = entry->fnSet ? &entry->fnSet : nullptr; break;
    }
    if (fn == nullptr) {
        RaiseRunTime(rteNoSuchMember);
    }
    // Keeps the object alive while its member runs, in case the member releases it.
    std::shared_ptr<Object> keep = weak_from_this().lock();
    // The lock above yields null for an object that no shared_ptr owns; the member then still
    // runs, but nothing holds the object.
    return (*fn)(*this, p_aArgs);
}

Variant CallByName(const ObjectRef& p_oTarget, std::string_view p_sMember, ECallKind p_eKind,
                   std::vector<Variant> p_aArgs) {
    if (!p_oTarget) {
        RaiseRunTime(rteObjectNotSet);
    }
    // The arguments are this function's own vector, so a by-reference result is written into that
    // copy. A caller who needs it back must call Invoke with its own storage.
    return p_oTarget->Invoke(p_sMember, p_eKind, p_aArgs);
}

Variant GetProperty(const ObjectRef& p_oTarget, std::string_view p_sMember, std::vector<Variant> p_aArgs) {
    return CallByName(p_oTarget, p_sMember, ECallKind::ckGet, std::move(p_aArgs));
}

void LetProperty(const ObjectRef& p_oTarget, std::string_view p_sMember, Variant p_vValue) {
    CallByName(p_oTarget, p_sMember, ECallKind::ckLet, {std::move(p_vValue)});
}

void SetProperty(const ObjectRef& p_oTarget, std::string_view p_sMember, Variant p_vValue) {
    CallByName(p_oTarget, p_sMember, ECallKind::ckSet, {std::move(p_vValue)});
}

Variant CallMethod(const ObjectRef& p_oTarget, std::string_view p_sMember, std::vector<Variant> p_aArgs) {
    return CallByName(p_oTarget, p_sMember, ECallKind::ckMethod, std::move(p_aArgs));
}

std::string TypeName(const Variant& p_vValue) { return p_vValue.TypeName(); }

} // namespace kx
