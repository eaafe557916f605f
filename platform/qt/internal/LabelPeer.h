/*
 * Pairs a forms label with the Qt widget that shows it, both held as members so that ApplyOwn can
 * reach them.
 */
#pragma once
// A label as a QLabel.

#include <QLabel>

#include <kolvex/forms/Label.h>
#include <kolvex/qt/internal/ControlPeer.h>

namespace kx::qt {

class LabelPeer final : public ControlPeer {
public:
    LabelPeer(QtBackend& p_oBackend, forms::Label& p_lbl, QWidget* p_wParent);

protected:
    void ApplyOwn(std::string_view p_sSetting) override;

private:
    forms::Label& m_lbl;
    QLabel* m_wLabel;
};

} // namespace kx::qt
