#pragma once
// A list of controls as a late-bound caller walks it: Count, Item(i) counted from 0 and
// enumeration in order. A form's Controls and a user control's ParentControls are such lists.

#include <functional>
#include <memory>
#include <vector>

#include <kolvex/automation/Enumerator.h>
#include <kolvex/automation/Object.h>
#include <kolvex/forms/Control.h>

#pragma GCC visibility push(default)

namespace kx::forms {

class ControlList : public Object {
public:
    using Source = std::function<std::vector<std::shared_ptr<Control>>()>;
    // The list reads its source afresh at every call, so it follows the holder.
    explicit ControlList(Source p_fnSource) : m_fnSource(std::move(p_fnSource)) {}

    std::string TypeName() const override { return "Object"; }
    int32_t Count() const { return static_cast<int32_t>(m_fnSource().size()); }
    // 0-based; outside 0 to Count - 1 raises 9.
    std::shared_ptr<Control> Item(int32_t p_nIndex) const;
    std::shared_ptr<Enumerator> NewEnum() const;

protected:
    const MemberTable& Members() const override;

private:
    Source m_fnSource;
};

} // namespace kx::forms

#pragma GCC visibility pop
