#include "pages/ParentControls.h"

#include <memory>

#include <kolvex/forms/Form.h>

namespace kolvex {

std::vector<kx::ObjectRef> ParentControlsOf(const kx::ObjectRef& p_oAddOn) {
    std::vector<kx::ObjectRef> out;
    kx::Variant parent = kx::GetProperty(p_oAddOn, "MyParent");
    // A MyParent that is no object, or an object other than a Form, leaves form null.
    if (auto form =
            parent.IsObject() ? std::dynamic_pointer_cast<kx::forms::Form>(parent.ToObject()) : nullptr) {
        out.assign(form->Controls().begin(), form->Controls().end());
        return out;
    }
    int32_t count = kx::CallMethod(p_oAddOn, "MyParentControlsCount").ToLong();
    for (int32_t i = 0; i < count; ++i) {
        out.push_back(kx::CallMethod(p_oAddOn, "MyParentControls", {kx::Variant(i)}).ToObject());
    }
    return out;
}

} // namespace kolvex
