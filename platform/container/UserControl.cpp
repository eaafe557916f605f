/*
 * Runs a user control's life events behind a state that only moves forward, from created to live
 * to terminated, and finds its parent through its holder. The Raise methods check the state and
 * then call the virtual event. Reading or writing properties outside the live state raises an
 * error, while Show and Terminate are then skipped silently.
 */
#include <kolvex/container/UserControl.h>

#include <algorithm>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/forms/Form.h>

namespace kx::container {

void UserControl::NeedLive(const char* p_sEvent) const {
    if (m_eState != EState::esLive) {
        RaiseRunTime(rteInvalidCall,
                     std::string(p_sEvent) + " of " + m_sTypeName +
                         (m_eState == EState::esCreated ? " before Initialize" : " after Terminate"),
                     "kxrt");
    }
}

void UserControl::RaiseInitialize() {
    if (m_eState != EState::esCreated) {
        RaiseRunTime(rteInvalidCall, "Initialize of " + m_sTypeName + " runs once", "kxrt");
    }
    // Set before the event runs, so that a second call from inside Initialize raises instead of
    // recursing.
    m_eState = EState::esLive;
    Initialize();
}

void UserControl::RaiseReadProperties(PropertyBag& p_oBag) {
    NeedLive("ReadProperties");
    // Keeps a control owned by a shared_ptr alive until its event returns, even if the handler
    // drops the last other reference.
    ObjectRef keep = weak_from_this().lock();
    ReadProperties(p_oBag);
}

void UserControl::RaiseWriteProperties(PropertyBag& p_oBag) {
    NeedLive("WriteProperties");
    ObjectRef keep = weak_from_this().lock();
    WriteProperties(p_oBag);
}

void UserControl::RaiseShow() {
    if (m_eState == EState::esLive) {
        ObjectRef keep = weak_from_this().lock();
        Show();
    }
}

void UserControl::RaiseTerminate() {
    if (m_eState != EState::esLive) {
        return;
    }
    m_eState = EState::esTerminated;
    Terminate();
}

ObjectRef UserControl::Parent() const {
    forms::ControlHolder* h = Container();
    return h != nullptr ? h->HolderObject().shared_from_this() : ObjectRef();
}

bool UserControl::ParentIsForm() const {
    forms::ControlHolder* h = Container();
    return h != nullptr && dynamic_cast<forms::Form*>(h) != nullptr;
}

std::shared_ptr<forms::ControlList> UserControl::ParentControls() const {
    auto self = std::static_pointer_cast<const UserControl>(shared_from_this());
    // The list's callback holds the control weakly, so a list kept by a caller does not prolong
    // its life.
    std::weak_ptr<const UserControl> weak = self;
    return std::make_shared<forms::ControlList>([weak]() -> std::vector<std::shared_ptr<forms::Control>> {
        auto me = weak.lock();
        if (!me || me->Container() == nullptr) {
            return {};
        }
        if (auto* f = dynamic_cast<forms::Form*>(me->Container())) {
            return f->Controls();
        }
        return me->Container()->OwnControls();
    });
}

void UserControl::PropertyChanged(const std::string& p_sName) {
    // A name is stored once but signalled each time: two calls with "Left" give one entry and two
    // callbacks.
    if (std::find(m_aChanged.begin(), m_aChanged.end(), p_sName) == m_aChanged.end()) {
        m_aChanged.push_back(p_sName);
    }
    if (OnPropertyChanged) {
        OnPropertyChanged(*this, p_sName);
    }
}

} // namespace kx::container
