#pragma once
// The file-open dialog component: an invisible control with an initial folder, a title
// and a filter; ShowOpen asks the user and leaves the chosen file in FileName.

#include <string>

#include <kolvex/forms/Control.h>

#pragma GCC visibility push(default)

namespace kx::forms {

class FileDialog : public Control {
public:
    std::string TypeName() const override { return "CommonDialog"; }

    const std::string& InitDir() const { return m_sInitDir; }
    void SetInitDir(std::string p_s) { m_sInitDir = std::move(p_s); }
    const std::string& FileName() const { return m_sFileName; }
    void SetFileName(std::string p_s) { m_sFileName = std::move(p_s); }
    const std::string& DialogTitle() const { return m_sDialogTitle; }
    void SetDialogTitle(std::string p_s) { m_sDialogTitle = std::move(p_s); }
    const std::string& Filter() const { return m_sFilter; }
    void SetFilter(std::string p_s) { m_sFilter = std::move(p_s); }
    // Whether a cancelled dialog raises 32755 instead of returning quietly.
    VBool CancelError() const { return m_bCancelError; }
    void SetCancelError(VBool p_b) { m_bCancelError = ToVBool(p_b != 0); }

    // Modal; FileName keeps its value when the user cancels.
    void ShowOpen();

    std::function<void()> DesignRestorer() override;

protected:
    const MemberTable& Members() const override;

private:
    std::string m_sInitDir;
    std::string m_sFileName;
    std::string m_sDialogTitle;
    std::string m_sFilter;
    VBool m_bCancelError = vbFalse;
};

} // namespace kx::forms

#pragma GCC visibility pop
