#pragma once
// A tab strip whose tabs each show a form inside it (a property sheet's pages): one tab
// selected at a time, its form shown and the others hidden.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <kolvex/forms/Control.h>
#include <kolvex/forms/Form.h>

#pragma GCC visibility push(default)

namespace kx::forms {

class TabStrip : public Control {
public:
    ~TabStrip() override;
    std::string TypeName() const override { return "TabStrip"; }

    // Appends a tab showing the form (captioned with the form's caption).
    void AddTab(std::shared_ptr<Form> p_frmPage);
    int32_t Count() const { return static_cast<int32_t>(m_aPages.size()); }
    const std::shared_ptr<Form>& Page(int32_t p_nTab) const; // 1-based; outside raises 9
    const std::vector<std::shared_ptr<Form>>& Pages() const { return m_aPages; }
    // The selected tab, 0 before the first selection; selecting shows its form.
    int32_t SelectedTab() const { return m_nSelected; }
    void SelectTab(int32_t p_nTab);
    // The user clicked a tab (peer call).
    void UserSelectTab(int32_t p_nTab);

    std::function<void()> OnClick;
    bool CanFocus() const override { return true; }

    std::function<void()> DesignRestorer() override;

protected:
    const MemberTable& Members() const override;

private:
    std::vector<std::shared_ptr<Form>> m_aPages;
    int32_t m_nSelected = 0;
};

} // namespace kx::forms

#pragma GCC visibility pop
