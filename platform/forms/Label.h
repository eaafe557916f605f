#pragma once
// A label: a caption on a form; it never takes the focus.

#include <string>

#include <kolvex/forms/Control.h>

#pragma GCC visibility push(default)

namespace kx::forms {

class Label : public Control {
public:
    std::string TypeName() const override { return "Label"; }

    const std::string& Caption() const { return m_sCaption; }
    void SetCaption(std::string p_s);

    std::function<void()> DesignRestorer() override;

protected:
    const MemberTable& Members() const override;

private:
    std::string m_sCaption;
};

} // namespace kx::forms

#pragma GCC visibility pop
