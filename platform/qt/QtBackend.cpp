// The backend's life, the application's event filter, forms shown and hidden, and the focus;
// the public members hand on to the inside (internal/QtBackendImpl.h says where each part is).

#include <kolvex/qt/QtBackend.h>

#include <cstdio>
#include <exception>
#include <memory>

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyleFactory>
#include <QThread>
#include <QWindow>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/forms/Form.h>
#include <kolvex/loop/MessageLoop.h>
#include <kolvex/qt/DisplayCheck.h>
#include <kolvex/qt/internal/ControlPeer.h>
#include <kolvex/qt/internal/FormPeer.h>
#include <kolvex/qt/internal/FormWindow.h>
#include <kolvex/qt/internal/QtBackendImpl.h>
#include <kolvex/qt/internal/QtConvert.h>
#include <kolvex/qt/internal/QtTimerDriver.h>

namespace kx::qt {

// The public face.

QtBackend::QtBackend(int& p_nArgc, char** p_aArgv) : m_oImpl(std::make_unique<Impl>(*this)) {
    // What Start refuses leaves this constructor as an exception, so the destructor and its Stop
    // do not run. Start therefore makes its refusals before it installs the backend and the event
    // filter.
    m_oImpl->Start(p_nArgc, p_aArgv);
}

QtBackend::~QtBackend() {
    m_oImpl->Stop();
}

int QtBackend::Run() {
    return m_oImpl->Run();
}

QWidget* QtBackend::WindowOf(const forms::Form& p_frm) const {
    return m_oImpl->WindowOf(p_frm);
}

QWidget* QtBackend::WidgetOf(const forms::Control& p_ctl) const {
    return m_oImpl->WidgetOf(p_ctl);
}

forms::Form* QtBackend::FormOf(const QWidget* p_wWindow) const {
    // The cast answers null for a null pointer as well as for a window of another class.
    const auto* w = dynamic_cast<const FormWindow*>(p_wWindow);
    return w != nullptr ? w->GetForm() : nullptr;
}

void QtBackend::SaveScreenshot(const forms::Form& p_frm, const std::string& p_sPath) const {
    m_oImpl->SaveScreenshot(p_frm, p_sPath);
}

QWidget* QtBackend::OwnerWindow(const QWidget* p_wExcept) const {
    return m_oImpl->OwnerWindow(p_wExcept);
}

void QtBackend::Deliver(const std::function<void()>& p_fn) {
    m_oImpl->Deliver(p_fn);
}

const std::vector<std::string>& QtBackend::Errors() const {
    return m_oImpl->m_aErrors;
}

void QtBackend::ClearErrors() {
    m_oImpl->m_aErrors.clear();
}

void QtBackend::FormLoaded(forms::Form& p_frm) {
    m_oImpl->EnsurePeers(p_frm);
}

void QtBackend::FormUnloaded(forms::Form& p_frm) {
    m_oImpl->FormUnloaded(p_frm);
}

void QtBackend::ShowForm(forms::Form& p_frm) {
    m_oImpl->ShowWindow(p_frm, false);
}

void QtBackend::HideForm(forms::Form& p_frm) {
    m_oImpl->HideForm(p_frm);
}

void QtBackend::ShowModal(forms::Form& p_frm) {
    m_oImpl->ShowModal(p_frm);
}

void QtBackend::PopupMenu(forms::Form&, forms::Menu& p_mn) {
    m_oImpl->PopupMenu(p_mn);
}

int32_t QtBackend::MsgBox(const forms::MsgBoxRequest& p_oRequest) {
    return m_oImpl->MsgBox(p_oRequest);
}

bool QtBackend::ShowOpen(forms::FileDialog& p_dlg) {
    return m_oImpl->ShowOpen(p_dlg);
}

void QtBackend::ControlChanged(forms::Control& p_ctl, std::string_view p_sSetting) {
    m_oImpl->ControlChanged(p_ctl, p_sSetting);
}

void QtBackend::FormChanged(forms::Form& p_frm, std::string_view p_sSetting) {
    m_oImpl->FormChanged(p_frm, p_sSetting);
}

void QtBackend::MenuChanged(forms::Menu& p_mn, std::string_view p_sSetting) {
    m_oImpl->MenuChanged(p_mn, p_sSetting);
}

float QtBackend::ColumnFitWidth(forms::Control& p_oList, int32_t p_nColumn) {
    return m_oImpl->ColumnFitWidth(p_oList, p_nColumn);
}

// Life.

QtBackend::Impl::Impl(QtBackend& p_oOwner)
    : m_oOwner(p_oOwner),
      m_oAppHook([this](QObject* p_pTarget, QEvent* p_pEvent) { return AppEvent(p_pTarget, p_pEvent); }) {}

QtBackend::Impl::~Impl() = default;

// Callers count on this not returning: ShowWindow and SaveScreenshot use the window pointer right
// after the check that refuses a null one.
void QtBackend::Impl::Refuse(const std::string& p_sWhy) {
    RaiseRunTime(rteInvalidCall, "the Qt backend " + p_sWhy, "kxqt");
}

FormPeer* QtBackend::Impl::PeerOf(const forms::Form& p_frm) {
    return dynamic_cast<FormPeer*>(p_frm.GetPeer());
}

void QtBackend::Impl::Start(int& p_nArgc, char** p_aArgv) {
    // Running timers are no obstacle when the Qt driver is already the current one, as it is when
    // an earlier Stop could not give it up.
    if (&loop::CurrentTimerDriver() != &QtTimerDriver::Instance() && loop::RunningTimerCount() != 0) {
        Refuse("cannot start while timers run on another driver");
    }
    // Without an application one is made and owned in m_oApp. A host's own QApplication is used as
    // it is, and m_oApp stays empty.
    if (QCoreApplication::instance() == nullptr) {
        // Asked before the QApplication is constructed, because Qt ends the process when it finds
        // no display, and no error could be raised then.
        std::string why = WhyNoDisplay();
        if (!why.empty()) {
            Refuse("cannot start: " + why);
        }
        m_oApp = std::make_unique<QApplication>(p_nArgc, p_aArgv);
        ReleaseDisplayCheck(); // Qt has its own connection now
        // Run ends through QuitWhenNoneShown, which looks only at forms' windows; Qt's own rule
        // would also react to other windows closing.
        QApplication::setQuitOnLastWindowClosed(false);
        if (QStyle* s = QStyleFactory::create("Fusion")) {
            QApplication::setStyle(s);
        }
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        Refuse("needs a QApplication, not a console or GUI-only application");
    }
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        Refuse("must be created on the thread of the QApplication");
    }
    // A false answer alone is no failure: it is accepted when the Qt driver is in place already.
    if (!loop::SetTimerDriver(&QtTimerDriver::Instance()) &&
        &loop::CurrentTimerDriver() != &QtTimerDriver::Instance()) {
        Refuse("cannot take over the timers while they run on another driver");
    }
    m_pPrevious = forms::SetBackend(&m_oOwner);
    qApp->installEventFilter(&m_oAppHook);
    WatchWindows();
}

// Takes down what Start set up. The watch and the event filter go first, so that events from the
// dying peers no longer reach AppEvent, and the application goes last, since widgets must not
// outlive it.
void QtBackend::Impl::Stop() {
    m_oWatch.reset();
    qApp->removeEventFilter(&m_oAppHook);
    // The loop walks a copy, so that a form leaving m_mForms while its peers are dropped cannot
    // invalidate the iteration.
    for (forms::Form* f : std::set<forms::Form*>(m_mForms)) {
        DropPeers(*f);
    }
    forms::SetBackend(m_pPrevious);
    loop::SetTimerDriver(nullptr); // refused while timers run: the Qt driver then stays
    // Objects given to deleteLater wait for an event loop; they are deleted here, while the
    // application still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_oApp.reset();
}

int QtBackend::Impl::Run() {
    m_bRunning = true;
    // Clears the flag on each way out of Run, an exception included.
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{m_bRunning};
    // Needs m_bRunning set, else it returns at once. If no form is shown, the quit it queues ends
    // exec as soon as the loop handles it, where Run would otherwise wait for a window to close.
    QuitWhenNoneShown();
    return QApplication::exec();
}

void QtBackend::Impl::Report(const std::string& p_sWhat) {
    std::fprintf(stderr, "kxqt: an error reached the user interface: %s\n", p_sWhat.c_str());
    m_aErrors.push_back(p_sWhat);
}

// Turns whatever the action throws into a report, since exceptions must not travel through Qt's
// event dispatch.
void QtBackend::Impl::Deliver(const std::function<void()>& p_fn) {
    try {
        p_fn();
    } catch (const AutomationError& e) {
        Report("error " + std::to_string(e.Number()) + " (" + e.Source() + "): " + e.Description());
    } catch (const std::exception& e) {
        Report(e.what());
    } catch (...) {
        Report("an unknown error");
    }
    // Runs after a failed action too, as the action may have moved the active control before it
    // threw. It has a try of its own because this step can throw as well.
    try {
        SyncFocus();
    } catch (...) {
        Report("the focus could not follow the run time");
    }
}

// Every event of the application: the pointer, the windows' states and activation, the
// focus and the keys.
bool QtBackend::Impl::AppEvent(QObject* p_pTarget, QEvent* p_pEvent) {
    switch (p_pEvent->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        // Kept in global coordinates for PointerPos, which prefers it to QCursor::pos once
        // m_bPointerKnown is set.
        m_oPointer = static_cast<QMouseEvent*>(p_pEvent)->globalPosition().toPoint();
        m_bPointerKnown = true;
        return false;
    case QEvent::ContextMenu:
        m_oPointer = static_cast<QContextMenuEvent*>(p_pEvent)->globalPos();
        m_bPointerKnown = true;
        return false;
    case QEvent::WindowStateChange:
        // The application's filter also sees events of QWindow and other objects, for which the
        // cast to QWidget would be invalid.
        if (p_pTarget->isWidgetType()) {
            KeepModalShown(*static_cast<QWidget*>(p_pTarget));
        }
        return false;
    case QEvent::WindowActivate:
        // Qt sends WindowActivate to the widgets inside a window too; only the window itself
        // counts here.
        if (p_pTarget->isWidgetType() && static_cast<QWidget*>(p_pTarget)->isWindow()) {
            Activated(static_cast<QWidget*>(p_pTarget));
        }
        return false;
    case QEvent::FocusIn:
        // Carries Qt's focus into the run time. SyncFocus works the other way, and its setFocus
        // arrives here with the control that is already active.
        if (ControlPeer* p = ControlPeer::Of(p_pTarget)) {
            p->GetControl().SetFocus();
        }
        return false;
    case QEvent::KeyPress:
        return p_pTarget->isWidgetType() &&
               KeyPressed(static_cast<QWidget*>(p_pTarget), *static_cast<QKeyEvent*>(p_pEvent));
    default:
        return false;
    }
}

// Forms shown and hidden.

void QtBackend::Impl::FormUnloaded(forms::Form& p_frm) {
    if (PeerOf(p_frm) == nullptr) {
        return;
    }
    // The peers go before the check, so that the window of the unloaded form cannot count as
    // shown.
    DropPeers(p_frm);
    QuitWhenNoneShown();
}

void QtBackend::Impl::ShowWindow(forms::Form& p_frm, bool p_bModal) {
    FormPeer* fp = EnsurePeers(p_frm);
    FormWindow* w = fp->Window();
    if (w == nullptr) {
        Refuse("lost the window of the form " + p_frm.Name());
    }
    // Modality must be set before show: on a window already visible Qt applies it only after a
    // hide and a new show.
    if (p_bModal) {
        w->setWindowModality(Qt::ApplicationModal);
    }
    fp->PlaceOnce();
    const int16_t border = p_frm.BorderStyle();
    const bool sizable = border == forms::vbSizable || border == forms::vbSizableToolWindow;
    const bool box = p_frm.ControlBox() != 0;
    // A form shown inside another window is no window of its own and gets neither an owner nor
    // frame hints.
    if (w->isWindow() && (p_bModal || fp->IsDialog())) {
        // Transient for the window it opens over (not Qt's hidden leader), so that a window
        // manager keeps it over that one and minimizes it with it. Not a Qt parent: the
        // owner may be a program's window that goes first.
        if (QWidget* owner = OwnerWindow(w); owner != nullptr && owner->windowHandle() != nullptr) {
            // Asking for the id makes Qt create the native window; before that windowHandle may be
            // null.
            w->winId();
            w->windowHandle()->setTransientParent(owner->windowHandle());
        }
        if (border != forms::vbBSNone) {
            HintFrame(*w, sizable, false, sizable && p_frm.MaxButton() != 0, box);
        }
    } else if (w->isWindow() && border != forms::vbBSNone) {
        // A main window keeps the buttons its form asks for, and no others.
        w->winId();
        // With ControlBox off no button is asked for. A form with a fixed border and ControlBox,
        // MinButton and MaxButton all on gets minimize but not maximize, because sizable is false.
        HintFrame(*w, sizable, box && p_frm.MinButton() != 0, box && sizable && p_frm.MaxButton() != 0, box);
    }
    w->show(); // the window watch sees it: Qt's windows ask for their structure events
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        w->raise(); // offscreen windows have no stacking order
    }
    w->activateWindow();
    SyncFocus(*w); // the window may become active only later: its focus widget waits for it
}

void QtBackend::Impl::HideForm(forms::Form& p_frm) {
    if (QWidget* w = WindowOf(p_frm)) {
        w->hide();
    }
    // A hidden form stays loaded but no longer counts as shown, so hiding the last one ends Run.
    QuitWhenNoneShown();
}

void QtBackend::Impl::QuitWhenNoneShown() {
    // Outside Run nothing is posted; a quit queued then would end a loop started later.
    if (!m_bRunning) {
        return;
    }
    for (forms::Form* f : m_mForms) {
        // A minimized window is still visible to Qt and keeps the loop running; a form embedded in
        // another window does not count by itself.
        if (FormPeer* fp = PeerOf(*f); fp != nullptr && fp->Window() != nullptr && fp->Window()->isWindow() &&
                                       fp->Window()->isVisible()) {
            return;
        }
    }
    // Queued, so that the calling handler finishes first and a call made just before exec still
    // takes effect; a direct quit would be lost there.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

QWidget* QtBackend::Impl::WindowOf(const forms::Form& p_frm) const {
    FormPeer* fp = PeerOf(p_frm);
    return fp != nullptr ? fp->Window() : nullptr;
}

QWidget* QtBackend::Impl::WidgetOf(const forms::Control& p_ctl) const {
    auto* p = dynamic_cast<ControlPeer*>(p_ctl.GetPeer());
    return p != nullptr ? p->Widget() : nullptr;
}

void QtBackend::Impl::SaveScreenshot(const forms::Form& p_frm, const std::string& p_sPath) const {
    QWidget* w = WindowOf(p_frm);
    if (w == nullptr || !w->isVisible()) {
        Refuse("cannot take a picture of the form " + p_frm.Name() + ": it is not shown");
    }
    // Renders the widget itself, so windows lying over it do not appear in the picture, nor does
    // the frame.
    QPixmap pm = w->grab();
    if (pm.isNull() || !pm.save(ToQString(p_sPath), "PNG")) {
        Refuse("cannot write the picture of the form " + p_frm.Name() + " to " + p_sPath);
    }
}

// The focus.

void QtBackend::Impl::SyncFocus() {
    // When a message box or a window of the host is active, the focus is left alone.
    if (auto* window = dynamic_cast<FormWindow*>(QApplication::activeWindow())) {
        SyncFocus(*window);
    }
}

void QtBackend::Impl::SyncFocus(FormWindow& p_wWindow) {
    forms::Form* form = p_wWindow.GetForm();
    // This is the window's own remembered focus widget, which exists even while the window is
    // inactive.
    QWidget* focused = p_wWindow.focusWidget();
    // A page shown inside the window keeps its own active control: while the focus is on
    // one of the page's controls, that page's choice counts, not the window form's.
    if (ControlPeer* has = ControlPeer::Of(focused)) {
        forms::Form* inner = has->GetControl().ParentForm();
        // Climbs from the focused control's form to the window's form. For page P shown in a
        // control of window form W, f goes from P to W, and form becomes P. With the focus
        // directly on W the loop does not start, and if the climb ends in null, W stays.
        for (forms::Form* f = inner; f != nullptr && f != form;) {
            forms::Control* inside = f->ShownInside();
            f = inside != nullptr ? inside->ParentForm() : nullptr;
            if (f == form) {
                form = inner;
            }
        }
    }
    forms::Control* active = form != nullptr ? form->ActiveControl() : nullptr;
    if (active == nullptr) {
        return; // none on that form
    }
    auto* peer = dynamic_cast<ControlPeer*>(active->GetPeer());
    // Moves the focus only if it is not there already and the widget belongs to this window.
    // isHidden is asked, not isVisible, so a widget that merely waits for its window to appear
    // still qualifies.
    if (peer != nullptr && peer != ControlPeer::Of(focused) && peer->Widget() != nullptr &&
        peer->Widget()->window() == &p_wWindow && !peer->Widget()->isHidden()) {
        peer->Widget()->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace kx::qt
