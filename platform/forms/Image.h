#pragma once
// An image control: a picture, drawn at its own size or stretched to the control, with or
// without a fixed single border.

#include <memory>
#include <string>

#include <kolvex/forms/Control.h>
#include <kolvex/forms/Picture.h>

#pragma GCC visibility push(default)

namespace kx::forms {

class Image : public Control {
public:
    std::string TypeName() const override { return "Image"; }

    const std::shared_ptr<Picture>& GetPicture() const { return m_oPicture; }
    void SetPicture(std::shared_ptr<Picture> p_o);
    VBool Stretch() const { return m_bStretch; }
    void SetStretch(VBool p_b);
    int16_t BorderStyle() const { return m_nBorderStyle; } // 0 none, 1 fixed single
    void SetBorderStyle(int16_t p_n);

    std::function<void()> DesignRestorer() override;

protected:
    const MemberTable& Members() const override;

private:
    std::shared_ptr<Picture> m_oPicture;
    VBool m_bStretch = vbFalse;
    int16_t m_nBorderStyle = 0;
};

} // namespace kx::forms

#pragma GCC visibility pop
