#include <kolvex/forms/Backend.h>

#include <atomic>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/forms/Form.h>

namespace kx::forms {

namespace {

// No user to answer: a program that needs one is told so instead of waiting forever.
class NoUserBackend final : public Backend {
public:
    void FormLoaded(Form&) override {}
    void FormUnloaded(Form&) override {}
    void ShowForm(Form&) override {}
    void HideForm(Form&) override {}
    void ShowModal(Form& p_frm) override { Refuse("show the form " + p_frm.Name() + " modally"); }
    void PopupMenu(Form&, Menu&) override { Refuse("show a popup menu"); }
    int32_t MsgBox(const MsgBoxRequest& p_oRequest) override {
        Refuse("show the message \"" + p_oRequest.sPrompt + "\"");
    }
    bool ShowOpen(FileDialog&) override { Refuse("show the file dialog"); }
    void ControlChanged(Control&, std::string_view) override {}
    void FormChanged(Form&, std::string_view) override {}
    void MenuChanged(Menu&, std::string_view) override {}

private:
    // Being noreturn, it lets MsgBox and ShowOpen end without a return value.
    [[noreturn]] static void Refuse(const std::string& p_sWhat) {
        RaiseRunTime(rteInvalidCall, "no user-interface backend is installed to " + p_sWhat, "kxrt");
    }
};

NoUserBackend& NoUser() {
    static NoUserBackend backend;
    return backend;
}

std::atomic<Backend*>& Current() {
    static std::atomic<Backend*> current{nullptr};
    return current;
}

} // namespace

Backend& CurrentBackend() {
    Backend* b = Current().load();
    return b != nullptr ? *b : NoUser();
}

Backend* SetBackend(Backend* p_pBackend) {
    return Current().exchange(p_pBackend);
}

} // namespace kx::forms
