#pragma once
// The property sheet: the pages of the selected control as tabs, in the order the control
// declares them, with OK, Cancel and Apply. Opening it hands every page the selection
// (SelectionChanged, in page order) before the first page is shown; OK and Apply raise
// ApplyChanges on each page marked changed, in order, and clear the mark; OK and Cancel
// close the sheet.

#include <memory>
#include <string>
#include <vector>

#include <kolvex/container/PropertyPage.h>
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/TabStrip.h>

#pragma GCC visibility push(default)

namespace kx::container {

class PropertySheet : public forms::Form {
public:
    PropertySheet(std::string p_sCaption, std::vector<std::shared_ptr<PropertyPage>> p_aPages,
                  std::vector<std::shared_ptr<forms::Control>> p_aSelection);
    ~PropertySheet() override;

    const std::vector<std::shared_ptr<PropertyPage>>& Pages() const { return m_aPages; }
    const std::shared_ptr<forms::TabStrip>& Tabs() const { return m_oTabs; }
    const std::shared_ptr<forms::CommandButton>& OkButton() const { return m_btOk; }
    const std::shared_ptr<forms::CommandButton>& CancelButton() const { return m_btCancel; }
    const std::shared_ptr<forms::CommandButton>& ApplyButton() const { return m_btApply; }

    // Raises ApplyChanges on each changed page in order and clears its mark.
    void Apply();
    // A page's mark changed: Apply is enabled while a page is marked.
    void PageChanged();

private:
    void Open();

    std::vector<std::shared_ptr<PropertyPage>> m_aPages;
    std::vector<std::shared_ptr<forms::Control>> m_aSelection;
    std::shared_ptr<forms::TabStrip> m_oTabs;
    std::shared_ptr<forms::CommandButton> m_btOk;
    std::shared_ptr<forms::CommandButton> m_btCancel;
    std::shared_ptr<forms::CommandButton> m_btApply;
};

} // namespace kx::container

#pragma GCC visibility pop
