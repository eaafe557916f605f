#pragma once
// A text box as a QLineEdit: Qt edits the text where the cursor is, and each edit enters
// the run time as the user's new text; a locked box is read only, and looks it.

#include <QLineEdit>

#include <kolvex/forms/TextBox.h>
#include <kolvex/qt/internal/ControlPeer.h>

namespace kx::qt {

class TextBoxPeer final : public ControlPeer {
public:
    TextBoxPeer(QtBackend& p_oBackend, forms::TextBox& p_txt, QWidget* p_wParent);
    bool TypedKey(int16_t p_nKeyAscii) override;

protected:
    void ApplyOwn(std::string_view p_sSetting) override;

private:
    void ApplyLook();

    forms::TextBox& m_txt;
    QLineEdit* m_wEdit;
};

} // namespace kx::qt
