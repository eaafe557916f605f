/*
 * Answers indexed reads, enumeration and late-bound calls on a list of controls, calling the
 * source function anew each time instead of storing a list.
 */
#include <kolvex/forms/ControlList.h>

#include <kolvex/automation/AutomationError.h>

namespace kx::forms {

std::shared_ptr<Control> ControlList::Item(int32_t p_nIndex) const {
    // One copy serves both the bounds check and the read, so they cannot disagree. With 3
    // controls, 0 to 2 pass and 3 or -1 raises.
    std::vector<std::shared_ptr<Control>> all = m_fnSource();
    if (p_nIndex < 0 || static_cast<size_t>(p_nIndex) >= all.size()) {
        RaiseRunTime(rteSubscript);
    }
    return all[static_cast<size_t>(p_nIndex)];
}

std::shared_ptr<Enumerator> ControlList::NewEnum() const {
    // A snapshot: items added during the walk are not visited.
    return Enumerator::Over(m_fnSource());
}

const MemberTable& ControlList::Members() const {
    using B = Bind<ControlList>;
    static const MemberTable table{
        B::Get("Count", &ControlList::Count),
        B::Method("Item",
                  [](ControlList& self, Args a) -> Variant {
                      detail::ExpectArgs(a, 1);
                      return Variant(self.Item(a[0].ToLong()));
                  }),
        B::Method("NewEnum", [](ControlList& self) { return self.NewEnum(); }).Hidden(),
    };
    return table;
}

} // namespace kx::forms
