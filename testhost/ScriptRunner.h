#pragma once
// Harnix's scripted user: runs the script's actions one at a time on the window active at
// that moment (the open popup menu, the page shown in the open property sheet with the
// sheet's own buttons, the open modal form, or the main form), through the hands of the
// backend that runs. An action that cannot be done ends the script: its message, with the
// line, goes to stderr and Harnix ends with status 1.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "testhost/Hands.h"
#include "testhost/Script.h"
#include <kolvex/container/UserControl.h>
#include <kolvex/forms/Form.h>

namespace kolvex {

class ScriptRunner {
public:
    ScriptRunner(std::vector<ScriptAction> p_aActions, bool p_bDesign, std::ostream& p_oOut,
                 std::ostream& p_oErr);

    void SetHands(Hands* p_pHands) { m_pHands = p_pHands; }
    // The main form, once it is loaded; no action runs before.
    void SetMainForm(kx::forms::Form* p_pMain) { m_pMain = p_pMain; }
    kx::forms::Form* MainForm() const { return m_pMain; }

    bool HasNext() const { return !Failed() && m_nNext < m_aActions.size(); }
    // Runs the next action; an action that fails is reported and ends the script.
    void RunNext();
    // Ends the script with a failure (the script's end with a window open, the backend's
    // own trouble); the line is the last one run.
    void Fail(const std::string& p_sWhy);
    bool Failed() const { return m_bFailed; }
    // The line of the action last begun, 0 before the first.
    int32_t Line() const { return m_nLine; }

    // A message box a script met: printed as "msgbox<TAB>TITLE<TAB>TEXT".
    void PrintMsgBox(const std::string& p_sTitle, const std::string& p_sText);

    // The form's list view and add-on, none without one.
    std::shared_ptr<kx::listview::ListView> MainList() const;
    std::shared_ptr<kx::container::UserControl> AddOn() const;

private:
    struct Window {
        kx::forms::Form* pForm = nullptr;               // where the controls are
        kx::container::PropertySheet* pSheet = nullptr; // the open sheet, when it is one
    };
    struct ActionEntry;
    static const ActionEntry* FindAction(EAction p_eAction);
    void Do(const ScriptAction& p_oAction);
    // One a kind of action; p_oWindow is the active window for those that act on it.
    void DoDump(const ScriptAction& p_oAction, const Window& p_oWindow);
    void DoDumpModel(const ScriptAction& p_oAction, const Window& p_oWindow);
    void DoScreenshot(const ScriptAction& p_oAction, const Window& p_oWindow);
    void DoDumpWindow(const ScriptAction& p_oAction, const Window& p_oWindow);
    void DoMenu(const ScriptAction& p_oAction, const Window& p_oWindow);
    void DoFile(const ScriptAction& p_oAction, const Window& p_oWindow);
    void DoTick(const ScriptAction& p_oAction, const Window& p_oWindow);
    void DoSelect(const ScriptAction& p_oAction, const Window& p_oWindow);
    void DoClick(const ScriptAction& p_oAction, const Window& p_oWindow);
    void DoType(const ScriptAction& p_oAction, const Window& p_oWindow);
    void DoKey(const ScriptAction& p_oAction, const Window& p_oWindow);
    void DoPress(const ScriptAction& p_oAction, const Window& p_oWindow);
    void DoProperties(const ScriptAction& p_oAction, const Window& p_oWindow);
    void DoTab(const ScriptAction& p_oAction, const Window& p_oWindow);
    void DoClose(const ScriptAction& p_oAction, const Window& p_oWindow);
    Window Active() const;
    std::shared_ptr<kx::forms::Control> FindControl(const Window& p_oWindow,
                                                    const std::string& p_sName) const;
    template <class T>
    std::shared_ptr<T> ControlAs(const Window& p_oWindow, const std::string& p_sName,
                                 const char* p_sKind) const;
    int32_t ItemByCaption(kx::listview::ListView& p_lv, const std::string& p_sCaption) const;
    void Header(const ScriptAction& p_oAction, const Window& p_oWindow);
    void Dump() const;
    void DumpModel() const;

    std::vector<ScriptAction> m_aActions;
    kx::forms::Form* m_pMain = nullptr;
    bool m_bDesign;
    std::ostream& m_oOut;
    std::ostream& m_oErr;
    Hands* m_pHands = nullptr;
    size_t m_nNext = 0;
    int32_t m_nLine = 0;
    bool m_bFailed = false;
};

// What a failed action says: the run time's description, else the exception's text.
std::string MessageOf(const std::exception& p_oError);
// A dialog as messages name it: its name and caption.
std::string DialogText(const kx::forms::Form& p_frm);
// No item of the open popup menu has the caption; the message lists those it has.
std::string NoMenuItemText(const std::string& p_sCaption, const std::vector<std::string>& p_aCaptions);

} // namespace kolvex
