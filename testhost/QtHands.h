#pragma once
// The scripted user on the Qt backend: every action is real Qt input (mouse presses, moves
// and releases, key presses) sent through the window system to the real widgets. The
// script runs from Qt's event loops: a short timer, armed again before each action, takes
// the next action in whatever loop is running (a popup menu's, a modal dialog's), once the
// window it acts on is the active one and no action on that window is under way. Message
// boxes are printed and answered OK. Design mode also gets its way to the property sheet
// here: a context menu on the add-on and the F4 key.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "testhost/Hands.h"
#include "testhost/ScriptRunner.h"
#include <kolvex/container/ClassLoader.h>
#include <kolvex/qt/QtBackend.h>

class QFileDialog;
class QMenu;
class QTimer;

namespace kolvex {

class QtHands final : public Hands {
public:
    ~QtHands() override;
    QtHands(kx::qt::QtBackend& p_oUi, ScriptRunner& p_oRunner, kx::container::ClassLoader& p_oLoader,
            bool p_bDesign, bool p_bScripted);

    // Runs Qt's loop with the shown main form until it has closed; answers its exit code.
    int Run(kx::forms::Form& p_frmMain);

    bool MenuOpen() const override;
    kx::forms::Form* TopModal() const override;
    bool FileDialogOpen() const override;
    void RightClickHeader(kx::listview::ListView& p_lv, int32_t p_nColumn) override;
    void LeftDownHeader(kx::listview::ListView& p_lv, int32_t p_nColumn) override;
    void ResizeHeader(kx::listview::ListView& p_lv, int32_t p_nColumn, int32_t p_nPixels) override;
    void DragHeader(kx::listview::ListView& p_lv, int32_t p_nColumn, int32_t p_nOver,
                    int16_t p_nNewPosition) override;
    void ChooseMenuItem(const std::string& p_sCaption) override;
    void DismissMenu() override;
    void Tick(kx::listview::ListView& p_lv, int32_t p_nItem, bool p_bChecked) override;
    void Select(kx::listview::ListView& p_lv, int32_t p_nItem) override;
    void Click(kx::forms::CommandButton& p_bt) override;
    void Choose(kx::forms::OptionButton& p_opt) override;
    void Type(kx::forms::TextBox& p_txt, const std::string& p_sText) override;
    void Pick(kx::forms::ComboBox& p_cmb, int32_t p_nEntry) override;
    void Key(kx::forms::Control& p_ctl, int16_t p_nKeyAscii) override;
    void PressKey(kx::forms::Control& p_ctl, int16_t p_nKeyCode, int16_t p_nShift) override;
    void Click(kx::forms::CheckBox& p_chk) override;
    void SelectTab(kx::container::PropertySheet& p_sheet, int32_t p_nTab) override;
    void Close(kx::forms::Form& p_frm) override;
    void PickFile(const std::string& p_sPath) override;
    void CancelFile() override;
    void OpenProperties() override;
    void Screenshot(const std::string& p_sFile) override;
    std::string WindowPlace() override;

private:
    void Arm();
    void Step();
    // The window the next action acts on: the open popup menu, the modal window on top, or
    // the main form's window.
    QWidget* ActiveWindow() const;
    void Rescue();
    // Every wait of a step has a bound: waiting the same thing longer fails the script (at
    // the line last begun), and after a failure ends the loops.
    void Waiting(const std::string& p_sFor);
    void Progressed();
    std::string NameOf(QWidget* p_w) const;
    QFileDialog* OpenFileDialog() const;
    void InstallDesignWays();
    void ShowProperties();
    QWidget* WidgetOf(const kx::forms::Control& p_ctl) const;
    QWidget* Usable(const kx::forms::Control& p_ctl, const char* p_sAction) const;
    void ReleaseRightButton(QMenu* p_pMenu);

    kx::qt::QtBackend& m_oUi;
    ScriptRunner& m_oRunner;
    kx::container::ClassLoader& m_oLoader;
    bool m_bDesign;
    bool m_bScripted;
    kx::forms::Form* m_pMain = nullptr;
    QObject m_oContext;
    // The step timers: a timer does not fire again while its own handler runs, so each
    // nested loop needs one that is not firing; they all end with the hands.
    struct StepTimer {
        std::unique_ptr<QTimer> oTimer;
        bool bFiring = false;
    };
    std::vector<std::unique_ptr<StepTimer>> m_aTimers;
    std::vector<QPointer<QWidget>> m_aActing; // windows with an action under way, oldest first
    std::set<QWidget*> m_aAnswered;           // message boxes already answered
    bool m_bClosing = false;                  // the main form was told to close
    bool m_bEnding = false;                   // an end signal came: everything closes
    bool m_bRightDown = false;                // a right press opened a menu and is not released yet
    QPointer<QWidget> m_wRightDownOn;
    QPointer<QWidget> m_wActivating; // the window acted on, asked to become active
    QElapsedTimer m_oWaiting;   // since when the step waits for m_sWaitingFor
    std::string m_sWaitingFor;
    qint64 m_nWaitMs = 10000;
};

} // namespace kolvex
