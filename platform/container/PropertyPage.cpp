/*
 * Holds the selection a property page works on and passes its changed mark on to the sheet. The
 * sheet calls HandOver, which stores the controls before SelectionChanged runs, so the handler
 * already sees them.
 */
#include <kolvex/container/PropertyPage.h>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/container/PropertySheet.h>

namespace kx::container {

std::shared_ptr<forms::ControlList> PropertyPage::SelectedControls() const {
    // The list gets its own copy, so a later HandOver does not alter a list already given out.
    auto selection = m_aSelection;
    return std::make_shared<forms::ControlList>([selection]() { return selection; });
}

std::shared_ptr<forms::Control> PropertyPage::SelectedControl(int32_t p_nIndex) const {
    if (p_nIndex < 0 || static_cast<size_t>(p_nIndex) >= m_aSelection.size()) {
        RaiseRunTime(rteSubscript);
    }
    return m_aSelection[static_cast<size_t>(p_nIndex)];
}

void PropertyPage::SetChanged(VBool p_b) {
    // Nonzero input becomes true. The sheet is told even when the mark stays the same.
    m_bChanged = ToVBool(p_b != 0);
    if (m_pSheet != nullptr) {
        m_pSheet->PageChanged();
    }
}

void PropertyPage::HandOver(std::vector<std::shared_ptr<forms::Control>> p_aSelection) {
    m_aSelection = std::move(p_aSelection);
    // Keeps the page alive should SelectionChanged drop the last other reference to it.
    ObjectRef keep = weak_from_this().lock();
    SelectionChanged();
}

const MemberTable& PropertyPage::PageMembers() {
    using B = Bind<PropertyPage>;
    static const MemberTable table{
        FormMembers(),
        {
            B::Raw("SelectedControls",
                   [](Object& o, Args a) -> Variant {
                       auto& page = static_cast<PropertyPage&>(o);
                       // One name serves both forms: no argument gives the list, one gives the
                       // control at that index.
                       if (a.empty()) {
                           return Variant(page.SelectedControls());
                       }
                       detail::ExpectArgs(a, 1);
                       return Variant(page.SelectedControl(a[0].ToLong()));
                   }),
            B::BoolProp("Changed", &PropertyPage::Changed, &PropertyPage::SetChanged),
        }};
    return table;
}

} // namespace kx::container
