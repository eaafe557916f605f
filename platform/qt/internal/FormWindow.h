#pragma once
// The window of a form (or, for a page shown inside a tab strip, its child widget). Its
// close box unloads the form the way the user closes it, on the path where no handler of
// the system's buttons runs; the window itself never closes on its own.

#include <QWidget>

#include <kolvex/qt/QtBackend.h>

namespace kx::forms {
class Form;
}

namespace kx::qt {

class [[gnu::visibility("hidden")]] FormWindow final : public QWidget {
public:
    FormWindow(QtBackend& p_oBackend, forms::Form& p_frm, QWidget* p_wParent);

    // The form, none once its peer has gone (the window is then only waiting to be deleted).
    forms::Form* GetForm() const { return m_pForm; }
    void Detach() { m_pForm = nullptr; }

protected:
    void closeEvent(QCloseEvent* p_pEvent) override;

private:
    QtBackend& m_oBackend;
    forms::Form* m_pForm;
};

} // namespace kx::qt
