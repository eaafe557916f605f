/*
 * Places controls in a holder and takes them off again, keeping each control's name and container
 * pointer in step with the holder's list. On a form, placing also tells the form, whose own list
 * spans nested holders. Unplace does not touch that second list, so its caller must.
 */
#include <kolvex/forms/ControlHolder.h>

#include <algorithm>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/forms/Form.h>

namespace kx::forms {

void ControlHolder::Place(const std::shared_ptr<Control>& p_oCtl, std::string p_sName) {
    if (!p_oCtl) {
        RaiseRunTime(rteObjectNotSet);
    }
    if (p_oCtl->m_pContainer != nullptr) {
        RaiseRunTime(rteInvalidCall, "the control " + p_oCtl->m_sName + " is placed already");
    }
    Form* f = HolderForm();
    bool taken = f != nullptr ? f->FindControl(p_sName) != nullptr : FindOwn(p_sName) != nullptr;
    // The last check before any write, so a refused control stays unnamed and unplaced.
    if (p_sName.empty() || taken) {
        RaiseRunTime(rteInvalidPropertyValue,
                     "a control needs a name of its own; \"" + p_sName + "\" is empty or used already");
    }
    p_oCtl->m_sName = std::move(p_sName);
    p_oCtl->m_pContainer = this;
    m_aControls.push_back(p_oCtl);
    if (f != nullptr) {
        // Form's override is protected; through the base pointer it can be called here and still
        // dispatches to Form.
        static_cast<ControlHolder*>(f)->Registered(p_oCtl);
    }
}

void ControlHolder::Unplace(const Control& p_ctl) {
    auto it = std::find_if(m_aControls.begin(), m_aControls.end(),
                           [&p_ctl](const auto& c) { return c.get() == &p_ctl; });
    if (it == m_aControls.end()) {
        return;
    }
    (*it)->m_pContainer = nullptr;
    m_aControls.erase(it);
}

std::shared_ptr<Control> ControlHolder::FindOwn(std::string_view p_sName) const {
    for (const auto& c : m_aControls) {
        if (c->Name() == p_sName) {
            return c;
        }
    }
    return {};
}

} // namespace kx::forms
