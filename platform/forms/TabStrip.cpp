/*
 * Manages the forms shown as pages of a tab strip and switches between them. Tabs are numbered
 * from 1, with 0 meaning none selected yet; AddTab links a page to the strip, and SelectTab hides
 * the old page before showing the new one.
 */
#include <kolvex/forms/TabStrip.h>

#include <kolvex/automation/AutomationError.h>

namespace kx::forms {

TabStrip::~TabStrip() {
    // Pages are shared and may outlive the strip, so their link back to it is cleared.
    for (const auto& p : m_aPages) {
        p->SetShownInside(nullptr);
    }
}

void TabStrip::AddTab(std::shared_ptr<Form> p_frmPage) {
    if (!p_frmPage) {
        RaiseRunTime(rteObjectNotSet);
    }
    p_frmPage->SetShownInside(this);
    m_aPages.push_back(std::move(p_frmPage));
    Changed("Tabs");
}

const std::shared_ptr<Form>& TabStrip::Page(int32_t p_nTab) const {
    if (p_nTab < 1 || p_nTab > Count()) {
        RaiseRunTime(rteSubscript);
    }
    return m_aPages[static_cast<size_t>(p_nTab - 1)];
}

void TabStrip::SelectTab(int32_t p_nTab) {
    // The range check comes first, so passing 0 raises even while nothing is selected.
    const std::shared_ptr<Form>& page = Page(p_nTab);
    if (p_nTab == m_nSelected) {
        return;
    }
    if (m_nSelected != 0) {
        Page(m_nSelected)->ShowInside(false);
    }
    // Updated before Changed and Click, so handlers that read SelectedTab get the new number.
    m_nSelected = p_nTab;
    Changed("SelectedTab");
    page->ShowInside(true);
    if (OnClick) {
        OnClick();
    }
}

void TabStrip::UserSelectTab(int32_t p_nTab) {
    // A click outside the tabs is ignored here, where SelectTab would raise an error.
    if (Enabled() != 0 && p_nTab >= 1 && p_nTab <= Count()) {
        SelectTab(p_nTab);
    }
}

const MemberTable& TabStrip::Members() const {
    using B = Bind<TabStrip>;
    static const MemberTable table{ControlMembers(),
                                   {
                                       B::Get("Count", &TabStrip::Count),
                                       B::Prop("SelectedTab", &TabStrip::SelectedTab, &TabStrip::SelectTab),
                                   }};
    return table;
}

std::function<void()> TabStrip::DesignRestorer() {
    return [this, base = Control::DesignRestorer(), pages = m_aPages, selected = m_nSelected] {
        base();
        m_aPages = pages;
        m_nSelected = selected;
    };
}

} // namespace kx::forms
