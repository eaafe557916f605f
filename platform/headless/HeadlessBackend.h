#pragma once
// The backend for tests: no windows; a scripted user answers modal shows, popup menus,
// message boxes and the file dialog, one script step per interaction, in order. A modal form
// the script leaves open, or an interaction the script did not expect, fails the script with
// a clear error instead of hanging; every message box shown is recorded.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <kolvex/forms/Backend.h>
#include <kolvex/headless/ScriptedUser.h>

#pragma GCC visibility push(default)

namespace kx::headless {

struct MsgBoxRecord {
    std::string sPrompt;
    int32_t nStyle = 0;
    std::string sTitle;
    int32_t nAnswer = 0;
};

class HeadlessBackend : public forms::Backend {
public:
    using ModalStep = std::function<void(forms::Form&, ScriptedUser&)>;
    using PopupStep = std::function<void(forms::Menu&, ScriptedUser&)>;

    // Installs itself as the current backend for its lifetime.
    HeadlessBackend();
    ~HeadlessBackend() override;
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    // Script steps, answered in order. A modal step acts on the form with that name and must
    // close it; a popup step chooses an item or leaves the menu (closing it).
    void ExpectModal(std::string p_sFormName, ModalStep p_fnStep);
    void ExpectPopup(PopupStep p_fnStep);
    // The answer to the next message box; without one, a box gets its first button.
    void ExpectMsgBox(int32_t p_nAnswer);
    // The file the user picks in the next file dialog; none cancels it.
    void ExpectFileOpen(std::optional<std::string> p_sFileName);

    const std::vector<MsgBoxRecord>& MessageBoxes() const { return m_aMsgBoxes; }
    const std::vector<std::string>& Failures() const { return m_aFailures; }
    size_t PendingSteps() const { return m_aSteps.size(); }
    // Raises when the script failed or steps remain unanswered.
    void Verify() const;
    // Program changes pushed to the peers, as "control.setting".
    const std::vector<std::string>& Changes() const { return m_aChanges; }
    void ClearChanges() { m_aChanges.clear(); }
    bool IsShown(const forms::Form& p_frm) const { return m_aShown.contains(&p_frm); }
    bool IsLoaded(const forms::Form& p_frm) const { return m_aLoaded.contains(&p_frm); }

    ScriptedUser& User() { return m_oUser; }
    // The popup menu being shown, or none.
    const forms::Menu* OpenMenu() const { return m_pOpenMenu; }

    // Records a failure of the script and raises it.
    [[noreturn]] void Fail(const std::string& p_sWhy);

    void FormLoaded(forms::Form& p_frm) override;
    void FormUnloaded(forms::Form& p_frm) override;
    void ShowForm(forms::Form& p_frm) override;
    void HideForm(forms::Form& p_frm) override;
    void ShowModal(forms::Form& p_frm) override;
    void PopupMenu(forms::Form& p_frm, forms::Menu& p_mn) override;
    int32_t MsgBox(const forms::MsgBoxRequest& p_oRequest) override;
    bool ShowOpen(forms::FileDialog& p_dlg) override;
    void ControlChanged(forms::Control& p_ctl, std::string_view p_sSetting) override;
    void FormChanged(forms::Form& p_frm, std::string_view p_sSetting) override;
    void MenuChanged(forms::Menu& p_mn, std::string_view p_sSetting) override;
    // Without fonts, each character (code point) of the caption and the texts is
    // kCharTwips wide, and a column has kColumnMarginTwips beside its widest text.
    float ColumnFitWidth(forms::Control& p_oList, int32_t p_nColumn) override;
    static constexpr float kCharTwips = 120.0f;
    static constexpr float kColumnMarginTwips = 240.0f;

private:
    friend class ScriptedUser; // choosing an item closes the open menu
    enum class EStep : uint8_t { esModal, esPopup, esMsgBox, esFileOpen };
    struct Step {
        EStep eKind;
        std::string sFormName;
        ModalStep fnModal;
        PopupStep fnPopup;
        int32_t nAnswer = 0;
        std::optional<std::string> sFileName;
    };
    static const char* KindText(EStep p_e);
    void RunDueTimers();
    Step Next(EStep p_eKind, const std::string& p_sWhat);

    forms::Backend* m_pPrevious;
    ScriptedUser m_oUser{*this};
    std::deque<Step> m_aSteps;
    std::vector<MsgBoxRecord> m_aMsgBoxes;
    std::vector<std::string> m_aFailures;
    std::vector<std::string> m_aChanges;
    std::set<const forms::Form*> m_aLoaded;
    std::set<const forms::Form*> m_aShown;
    const forms::Menu* m_pOpenMenu = nullptr;
};

} // namespace kx::headless

#pragma GCC visibility pop
