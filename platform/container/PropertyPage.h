#pragma once
// A property page: a form shown as one tab of a property sheet, given the selected
// controls; it marks itself changed, hears SelectionChanged when handed a selection and
// ApplyChanges when asked to write back (OK or Apply).

#include <memory>
#include <string>
#include <vector>

#include <kolvex/forms/Control.h>
#include <kolvex/forms/ControlList.h>
#include <kolvex/forms/Form.h>

#pragma GCC visibility push(default)

namespace kx::container {

class PropertySheet;

class PropertyPage : public forms::Form {
public:
    explicit PropertyPage(std::string p_sName) : Form(std::move(p_sName)) {}

    // The selected controls; item 0 is the first.
    std::shared_ptr<forms::ControlList> SelectedControls() const;
    std::shared_ptr<forms::Control> SelectedControl(int32_t p_nIndex) const; // 0-based; else 9
    VBool Changed() const { return m_bChanged; }
    void SetChanged(VBool p_b);

    // What the sheet runs.
    void HandOver(std::vector<std::shared_ptr<forms::Control>> p_aSelection);
    void RaiseApplyChanges() { ApplyChanges(); }
    void SetSheet(PropertySheet* p_pSheet) { m_pSheet = p_pSheet; }

protected:
    virtual void SelectionChanged() {}
    virtual void ApplyChanges() {}

    const MemberTable& Members() const override { return PageMembers(); }
    static const MemberTable& PageMembers();

private:
    std::vector<std::shared_ptr<forms::Control>> m_aSelection;
    VBool m_bChanged = vbFalse;
    PropertySheet* m_pSheet = nullptr;
};

} // namespace kx::container

#pragma GCC visibility pop
