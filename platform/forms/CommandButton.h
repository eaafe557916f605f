#pragma once
// A command button: caption, standard or graphical style with a picture, the form's
// Default (Enter) and Cancel (Escape) button, and its Click.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <kolvex/forms/Control.h>
#include <kolvex/forms/Picture.h>

#pragma GCC visibility push(default)

namespace kx::forms {

enum EButtonStyle : int16_t { vbButtonStandard = 0, vbButtonGraphical = 1 };

class CommandButton : public Control {
public:
    std::string TypeName() const override { return "CommandButton"; }

    const std::string& Caption() const { return m_sCaption; }
    void SetCaption(std::string p_s);
    int16_t Style() const { return m_nStyle; }
    void SetStyle(int16_t p_n);
    const std::shared_ptr<Picture>& GetPicture() const { return m_oPicture; }
    void SetPicture(std::shared_ptr<Picture> p_o);
    // At most one Default and one Cancel button per form: setting one clears the other's.
    VBool Default() const { return m_bDefault; }
    void SetDefault(VBool p_b);
    VBool Cancel() const { return m_bCancel; }
    void SetCancel(VBool p_b);

    // The button is pressed (by the user through a peer, or by the program): raises Click
    // when it is enabled.
    void Click();
    std::function<void()> OnClick;

    bool CanFocus() const override { return true; }

    std::function<void()> DesignRestorer() override;

protected:
    const MemberTable& Members() const override;

private:
    // Sets Default or Cancel, clearing it on the form's other buttons first.
    void SetFormWideFlag(VBool CommandButton::*p_pFlag, VBool p_b, std::string_view p_sSetting);

    std::string m_sCaption;
    int16_t m_nStyle = vbButtonStandard;
    std::shared_ptr<Picture> m_oPicture;
    VBool m_bDefault = vbFalse;
    VBool m_bCancel = vbFalse;
};

} // namespace kx::forms

#pragma GCC visibility pop
