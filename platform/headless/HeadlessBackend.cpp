/*
 * Stands in for a real user interface by answering forms, popups, message boxes and file dialogs
 * from a queue of scripted steps. The Expect methods append steps, and the calls made by the forms
 * code take them from the front, so the script must be in the order the dialogs come. Setting
 * changes and message boxes are logged. A mismatch is both recorded and raised, and Verify, called
 * at the end, reports recorded failures or leftover steps.
 */
#include <kolvex/headless/HeadlessBackend.h>

#include <algorithm>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/forms/FileDialog.h>
#include <kolvex/forms/Form.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/loop/VirtualClock.h>

namespace kx::headless {

// Installs itself as the current backend and keeps the one it replaced for the destructor, so
// nested instances must be destroyed in reverse order.
HeadlessBackend::HeadlessBackend() : m_pPrevious(forms::SetBackend(this)) {}

HeadlessBackend::~HeadlessBackend() {
    forms::SetBackend(m_pPrevious);
}

void HeadlessBackend::ExpectModal(std::string p_sFormName, ModalStep p_fnStep) {
    // A step has a slot for each kind's data; only the slots for its own kind are filled.
    m_aSteps.push_back({EStep::esModal, std::move(p_sFormName), std::move(p_fnStep), {}, 0, {}});
}

void HeadlessBackend::ExpectPopup(PopupStep p_fnStep) {
    m_aSteps.push_back({EStep::esPopup, {}, {}, std::move(p_fnStep), 0, {}});
}

void HeadlessBackend::ExpectMsgBox(int32_t p_nAnswer) {
    m_aSteps.push_back({EStep::esMsgBox, {}, {}, {}, p_nAnswer, {}});
}

void HeadlessBackend::ExpectFileOpen(std::optional<std::string> p_sFileName) {
    m_aSteps.push_back({EStep::esFileOpen, {}, {}, {}, 0, std::move(p_sFileName)});
}

void HeadlessBackend::Verify() const {
    // Failures are checked before leftover steps, since a failed script usually leaves steps
    // behind and the first failure tells more.
    if (!m_aFailures.empty()) {
        RaiseRunTime(rteInvalidCall, "the script failed: " + m_aFailures.front(), "headless");
    }
    if (!m_aSteps.empty()) {
        RaiseRunTime(rteInvalidCall,
                     std::to_string(m_aSteps.size()) + " script step(s) never came, the first a " +
                         KindText(m_aSteps.front().eKind),
                     "headless");
    }
}

void HeadlessBackend::Fail(const std::string& p_sWhy) {
    // Recorded before raising, so Verify still finds the failure if the code under script handles
    // the error.
    m_aFailures.push_back(p_sWhy);
    RaiseRunTime(rteInvalidCall, "script: " + p_sWhy, "headless");
}

const char* HeadlessBackend::KindText(EStep p_e) {
    switch (p_e) {
    case EStep::esModal:
        return "modal form";
    case EStep::esPopup:
        return "popup menu";
    case EStep::esMsgBox:
        return "message box";
    case EStep::esFileOpen:
        return "file dialog";
    }
    return "step";
}

HeadlessBackend::Step HeadlessBackend::Next(EStep p_eKind, const std::string& p_sWhat) {
    if (m_aSteps.empty()) {
        Fail("nothing in the script answers the " + std::string(KindText(p_eKind)) + " " + p_sWhat);
    }
    if (m_aSteps.front().eKind != p_eKind) {
        Fail("the script expected a " + std::string(KindText(m_aSteps.front().eKind)) + " but got the " +
             KindText(p_eKind) + " " + p_sWhat);
    }
    // The step leaves the queue before it runs, so a dialog opened from inside it meets the
    // following step.
    Step s = std::move(m_aSteps.front());
    m_aSteps.pop_front();
    return s;
}

void HeadlessBackend::RunDueTimers() {
    // A modal loop takes the timer messages queued meanwhile, as the platform's does.
    loop::RunPending();
}

void HeadlessBackend::FormLoaded(forms::Form& p_frm) {
    m_aLoaded.insert(&p_frm);
}

void HeadlessBackend::FormUnloaded(forms::Form& p_frm) {
    // Unloading also drops the form from the shown set, so neither set keeps a pointer to it.
    m_aLoaded.erase(&p_frm);
    m_aShown.erase(&p_frm);
}

void HeadlessBackend::ShowForm(forms::Form& p_frm) {
    m_aShown.insert(&p_frm);
}

void HeadlessBackend::HideForm(forms::Form& p_frm) {
    m_aShown.erase(&p_frm);
}

void HeadlessBackend::ShowModal(forms::Form& p_frm) {
    m_aShown.insert(&p_frm);
    // Timers run before a step is taken: if one unloads the form, the call returns and the
    // script's next step stays queued.
    RunDueTimers();
    if (!p_frm.IsLoaded()) {
        return; // a timer closed it before the user saw it
    }
    Step s = Next(EStep::esModal, p_frm.Name());
    if (s.sFormName != p_frm.Name()) {
        Fail("the script expected the modal form " + s.sFormName + " but got " + p_frm.Name());
    }
    s.fnModal(p_frm, m_oUser);
    // A real modal call would not return while the form is open, so the step must unload it.
    if (p_frm.IsLoaded()) {
        Fail("the script left the modal form " + p_frm.Name() + " open");
    }
}

void HeadlessBackend::PopupMenu(forms::Form& p_frm, forms::Menu& p_mn) {
    // Here the step is taken before the timers run, so a dialog opened by a timer gets the step
    // after this one.
    Step s = Next(EStep::esPopup, p_mn.Name() + " of " + p_frm.Name());
    RunDueTimers();
    const forms::Menu* outer = m_pOpenMenu;
    m_pOpenMenu = &p_mn;
    // Puts back the outer menu when the step ends, even by an exception, so a popup opened within
    // another leaves the right one marked as open.
    struct Restore {
        const forms::Menu*& p;
        const forms::Menu* v;
        ~Restore() { p = v; }
    } restore{m_pOpenMenu, outer};
    s.fnPopup(p_mn, m_oUser);
}

int32_t HeadlessBackend::MsgBox(const forms::MsgBoxRequest& p_oRequest) {
    int32_t answer = 0;
    // A message box needs no step: if the front one is of another kind, it stays queued and the
    // default button answers.
    if (!m_aSteps.empty() && m_aSteps.front().eKind == EStep::esMsgBox) {
        answer = m_aSteps.front().nAnswer;
        m_aSteps.pop_front();
    } else {
        // No scripted answer: the first button, as Enter would press it.
        switch (p_oRequest.Buttons()) {
        case forms::vbAbortRetryIgnore:
            answer = forms::vbAbort;
            break;
        case forms::vbYesNoCancel:
        case forms::vbYesNo:
            answer = forms::vbYes;
            break;
        case forms::vbRetryCancel:
            answer = forms::vbRetry;
            break;
        default:
            answer = forms::vbOK;
            break;
        }
    }
    // Logged with its answer, whether scripted or default.
    m_aMsgBoxes.push_back({p_oRequest.sPrompt, p_oRequest.nStyle, p_oRequest.sTitle, answer});
    return answer;
}

bool HeadlessBackend::ShowOpen(forms::FileDialog& p_dlg) {
    Step s = Next(EStep::esFileOpen, "opened from " + p_dlg.InitDir());
    // A step without a file name plays the user cancelling; the dialog's name is then left
    // untouched.
    if (!s.sFileName) {
        return false;
    }
    p_dlg.SetFileName(*s.sFileName);
    return true;
}

void HeadlessBackend::ControlChanged(forms::Control& p_ctl, std::string_view p_sSetting) {
    m_aChanges.push_back(p_ctl.Name() + "." + std::string(p_sSetting));
}

void HeadlessBackend::FormChanged(forms::Form& p_frm, std::string_view p_sSetting) {
    m_aChanges.push_back(p_frm.Name() + "." + std::string(p_sSetting));
}

void HeadlessBackend::MenuChanged(forms::Menu& p_mn, std::string_view p_sSetting) {
    m_aChanges.push_back(p_mn.Name() + "." + std::string(p_sSetting));
}

float HeadlessBackend::ColumnFitWidth(forms::Control& p_oList, int32_t p_nColumn) {
    auto* lv = dynamic_cast<listview::ListView*>(&p_oList);
    // A control that isn't a list view, or a column outside 1 to the header count, gives -1
    // instead of an error.
    if (lv == nullptr || p_nColumn < 1 || p_nColumn > lv->ColumnHeaders()->Count()) {
        return -1.0f;
    }
    auto length = [](const std::string& p_s) {
        // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx): a
        // two-byte letter counts once.
        return std::count_if(p_s.begin(), p_s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    };
    auto widest = length(lv->ColumnHeaders()->Item(p_nColumn)->Text());
    for (const std::shared_ptr<listview::ListItem>& item : *lv->ListItems()) {
        // Column 1 is the item's own text and later columns are its subitems, so column 3 reads
        // SubItems(2).
        widest = std::max(widest, length(p_nColumn == 1 ? item->Text() : item->SubItems(p_nColumn - 1)));
    }
    // Width is the longest text, header included, at a fixed width per character plus a margin, so
    // it doesn't depend on fonts.
    return static_cast<float>(widest) * kCharTwips + kColumnMarginTwips;
}

} // namespace kx::headless
