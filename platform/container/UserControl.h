#pragma once
// The base of a user control hosted by the container: its life events (Initialize,
// ReadProperties, WriteProperties, Show, Terminate, always in that order of life), and the
// container's services to it: ambient UserMode, its parent and the parent's controls, the
// property-changed signal, its size, and the property pages it declares.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <kolvex/container/PropertyBag.h>
#include <kolvex/forms/Control.h>
#include <kolvex/forms/ControlHolder.h>
#include <kolvex/forms/ControlList.h>

#pragma GCC visibility push(default)

namespace kx::container {

class UserControl : public forms::Control, public forms::ControlHolder {
public:
    explicit UserControl(std::string p_sTypeName) : m_sTypeName(std::move(p_sTypeName)) {}

    std::string TypeName() const override { return m_sTypeName; }
    // The class name the container created it by ("Library.Class"); empty when made in code.
    const std::string& ClassName() const { return m_sClassName; }
    void SetClassName(std::string p_s) { m_sClassName = std::move(p_s); }

    // What the container runs. Each runs the matching event once and in the order of life:
    // Initialize first; ReadProperties only after Initialize; Terminate last, once; nothing
    // after it.
    void RaiseInitialize();
    void RaiseReadProperties(PropertyBag& p_oBag);
    void RaiseWriteProperties(PropertyBag& p_oBag);
    void RaiseShow();
    void RaiseTerminate();
    bool IsInitialized() const { return m_eState != EState::esCreated; }
    bool IsTerminated() const { return m_eState == EState::esTerminated; }

    // Ambient UserMode: true at run time, false in the designer; the container sets it.
    bool UserMode() const { return m_bUserMode; }
    void SetAmbientUserMode(bool p_b) { m_bUserMode = p_b; }
    // A control that shows its face in the designer only: at run time it draws nothing,
    // whatever its size (a backend makes no widget for it then).
    bool InvisibleAtRuntime() const { return m_bInvisibleAtRuntime; }
    void SetInvisibleAtRuntime(bool p_b) { m_bInvisibleAtRuntime = p_b; }
    bool ShowsFace() const { return !(m_bUserMode && m_bInvisibleAtRuntime); }

    // The object holding the control (a form or a container control), whether it is a
    // form, and the 0-based list of the parent's controls (the form's, when it is one).
    ObjectRef Parent() const;
    bool ParentIsForm() const;
    std::shared_ptr<forms::ControlList> ParentControls() const;

    // Tells the container a property changed, so that it stores the control again.
    void PropertyChanged(const std::string& p_sName);
    const std::vector<std::string>& ChangedProperties() const { return m_aChanged; }
    bool IsDirty() const { return !m_aChanged.empty(); }
    void ClearDirty() { m_aChanged.clear(); }
    std::function<void(UserControl&, const std::string&)> OnPropertyChanged;

    // The class names of its property pages, in the order they are shown.
    virtual std::vector<std::string> PropertyPages() const { return {}; }

    forms::Form* HolderForm() override { return nullptr; }
    Object& HolderObject() override { return *this; }
    void FormShown() override { RaiseShow(); }
    void FormUnloading() override { RaiseTerminate(); }
    // A user control ends with its form's unload and is not made anew by a later load:
    // it keeps what it had.
    std::function<void()> DesignRestorer() override {
        return [] {};
    }

protected:
    virtual void Initialize() {}
    virtual void ReadProperties(PropertyBag& /*p_oBag*/) {}
    virtual void WriteProperties(PropertyBag& /*p_oBag*/) {}
    virtual void Show() {}
    virtual void Terminate() {}

    // The members every user control serves late-bound (its extender's: Name, Left, ...).
    static const MemberTable& UserControlMembers() { return ControlMembers(); }

private:
    enum class EState : uint8_t { esCreated, esLive, esTerminated };
    void NeedLive(const char* p_sEvent) const;

    std::string m_sTypeName;
    std::string m_sClassName;
    EState m_eState = EState::esCreated;
    bool m_bUserMode = true;
    bool m_bInvisibleAtRuntime = false;
    std::vector<std::string> m_aChanged;
};

} // namespace kx::container

#pragma GCC visibility pop
