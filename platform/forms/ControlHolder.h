#pragma once
// What holds controls in order: a form, a frame or a user control. Placing a control
// names it; names are unique on the form the holder belongs to.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <kolvex/forms/Control.h>

#pragma GCC visibility push(default)

namespace kx::forms {

class ControlHolder {
public:
    virtual ~ControlHolder() = default;

    // The controls placed directly in this holder, in placing order.
    const std::vector<std::shared_ptr<Control>>& OwnControls() const { return m_aControls; }

    // Places a new control of class T under the name; a name already used raises 380.
    template <class T, class... A> std::shared_ptr<T> AddControl(std::string p_sName, A&&... p_aArgs) {
        auto c = std::make_shared<T>(std::forward<A>(p_aArgs)...);
        Place(c, std::move(p_sName));
        return c;
    }
    void Place(const std::shared_ptr<Control>& p_oCtl, std::string p_sName);
    // A directly held control by name (exact), or none.
    std::shared_ptr<Control> FindOwn(std::string_view p_sName) const;

    // The form the holder belongs to (none inside a user control) and the holder as object.
    virtual Form* HolderForm() = 0;
    virtual Object& HolderObject() = 0;

protected:
    // Every control placed on the form, frames' controls included, reaches the form here.
    virtual void Registered(const std::shared_ptr<Control>& /*p_oCtl*/) {}

private:
    friend class Form; // drops, when it unloads, the controls its design does not have
    // Takes a directly held control off this holder.
    void Unplace(const Control& p_ctl);

    std::vector<std::shared_ptr<Control>> m_aControls;
};

// Places a new control at its place and size in twips, as a designed form lays it out.
template <class T>
std::shared_ptr<T> PlaceControl(ControlHolder& p_oHolder, std::string p_sName, int32_t p_nLeft, int32_t p_nTop,
                                int32_t p_nWidth, int32_t p_nHeight) {
    auto c = p_oHolder.AddControl<T>(std::move(p_sName));
    c->SetLeft(p_nLeft);
    c->SetTop(p_nTop);
    c->SetWidth(p_nWidth);
    c->SetHeight(p_nHeight);
    return c;
}

} // namespace kx::forms

#pragma GCC visibility pop
