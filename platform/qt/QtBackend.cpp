#include "platform/qt/QtBackend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include "platform/automation/AutomationError.h"
#include "platform/container/UserControl.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/CommandButton.h"
#include "platform/forms/FileDialog.h"
#include "platform/forms/Form.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/Menu.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/OptionButton.h"
#include "platform/forms/TabStrip.h"
#include "platform/forms/TextBox.h"
#include "platform/listview/ListView.h"
#include "platform/loop/MessageLoop.h"
#include "platform/qt/internal/ButtonPeer.h"
#include "platform/qt/internal/CheckBoxPeer.h"
#include "platform/qt/internal/ComboBoxPeer.h"
#include "platform/qt/DisplayCheck.h"
#include "platform/qt/internal/FormPeer.h"
#include "platform/qt/FormWindow.h"
#include "platform/qt/internal/FramePeer.h"
#include "platform/qt/internal/HolderPeer.h"
#include "platform/qt/internal/ImagePeer.h"
#include "platform/qt/internal/LabelPeer.h"
#include "platform/qt/internal/ListViewPeer.h"
#include "platform/qt/internal/MenuKeepOpen.h"
#include "platform/qt/internal/OptionPeer.h"
#include "platform/qt/internal/QtConvert.h"
#include "platform/qt/internal/QtTimerDriver.h"
#include "platform/qt/internal/TabStripPeer.h"
#include "platform/qt/internal/TextBoxPeer.h"

#if KX_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace kx::qt {

// A top-level window destroyed by another client of the X server (xdotool windowclose, a
// window manager's kill) reaches Qt only as an event it ignores: a filter on Qt's own connection
// passes it on, so that watching costs no connection of its own.
class QtBackend::WindowWatch : public QAbstractNativeEventFilter {
public:
    explicit WindowWatch(QtBackend& p_oBackend) : m_oBackend(p_oBackend) {
#if KX_HAVE_XCB
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            qApp->installNativeEventFilter(this);
            m_bInstalled = true;
            // Qt takes the mouse through XInput 2: its clicks come as that extension's events.
            if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
                static const char kName[] = "XInputExtension";
                xcb_connection_t* c = x11->connection();
                if (xcb_query_extension_reply_t* r =
                        xcb_query_extension_reply(c, xcb_query_extension(c, sizeof kName - 1, kName), nullptr)) {
                    m_nXInput = r->present != 0 ? r->major_opcode : 0;
                    free(r);
                }
            }
        }
#endif
    }
    ~WindowWatch() override {
        if (m_bInstalled && qApp != nullptr) {
            qApp->removeNativeEventFilter(this);
        }
    }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    void Watch(uintptr_t) {} // Qt's windows already ask for their structure events

    bool nativeEventFilter(const QByteArray& p_sType, void* p_pMessage, qintptr*) override {
#if KX_HAVE_XCB
        if (p_sType == "xcb_generic_event_t") {
            auto* ev = static_cast<xcb_generic_event_t*>(p_pMessage);
            if ((ev->response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
                m_oBackend.WindowDestroyed(reinterpret_cast<xcb_destroy_notify_event_t*>(ev)->window);
            } else if ((ev->response_type & 0x7f) == XCB_BUTTON_PRESS) {
                // Qt drops a click on a window that a modal one blocks: it brings the modal
                // one up instead, which a window manager may have put under or minimized.
                m_oBackend.BlockedClicked(reinterpret_cast<xcb_button_press_event_t*>(ev)->event);
            } else if ((ev->response_type & 0x7f) == XCB_GE_GENERIC && m_nXInput != 0) {
                // XI_ButtonPress (4): its window after type, device, time, detail and root.
                const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(ev);
                const auto* bytes = reinterpret_cast<const uint8_t*>(ev);
                if (ge->extension == m_nXInput && ge->event_type == 4) {
                    uint32_t window = 0;
                    std::memcpy(&window, bytes + 24, sizeof window);
                    m_oBackend.BlockedClicked(window);
                }
            }
        }
#else
        (void)p_sType;
        (void)p_pMessage;
#endif
        return false;
    }

private:
    QtBackend& m_oBackend;
    bool m_bInstalled = false;
    uint8_t m_nXInput = 0; // the major opcode of XInput, none without it
};

// Keeps what a nested loop shows on the list of what is open while the loop runs.
class QtBackend::OpenedScope {
public:
    OpenedScope(std::vector<Opened>& p_a, Opened p_o) : m_a(p_a), m_n(p_a.size()) { m_a.push_back(std::move(p_o)); }
    ~OpenedScope() { m_a.resize(m_n); }
    OpenedScope(const OpenedScope&) = delete;
    OpenedScope& operator=(const OpenedScope&) = delete;

private:
    std::vector<Opened>& m_a;
    size_t m_n;
};

namespace {

[[noreturn]] void Refuse(const std::string& p_sWhy) {
    RaiseRunTime(rteInvalidCall, "the Qt backend " + p_sWhy, "kxqt");
}

// Every control of the form with a widget to make: the form's own (frames' included) and
// the controls inside its user controls.
void ForEachControl(const std::vector<std::shared_ptr<forms::Control>>& p_aControls,
                    const std::function<void(forms::Control&)>& p_fn) {
    for (const auto& c : p_aControls) {
        p_fn(*c);
        if (auto* uc = dynamic_cast<container::UserControl*>(c.get())) {
            ForEachControl(uc->OwnControls(), p_fn);
        }
    }
}

// The character code of a typed key, 0 for a key without one (arrows, Tab, function keys:
// those stay Qt's, for moving about).
int16_t KeyAsciiOf(const QKeyEvent& p_oEvent) {
    switch (p_oEvent.key()) {
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0;
    default:
        break;
    }
    QString text = p_oEvent.text();
    if (text.size() != 1) {
        return 0;
    }
    char16_t ch = text.at(0).unicode();
    return ch >= 1 && ch < 127 ? static_cast<int16_t>(ch) : 0;
}

// The key code of a pressed key for KeyDown, 0 for one it has none for.
int16_t KeyCodeOf(const QKeyEvent& p_oEvent) {
    const int key = p_oEvent.key();
    switch (key) {
    case Qt::Key_Up:
        return forms::vbKeyUp;
    case Qt::Key_Down:
        return forms::vbKeyDown;
    case Qt::Key_Left:
        return forms::vbKeyLeft;
    case Qt::Key_Right:
        return forms::vbKeyRight;
    case Qt::Key_Menu:
        return forms::vbKeyApps;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return forms::vbKeyReturn;
    case Qt::Key_Escape:
        return forms::vbKeyEscape;
    case Qt::Key_Space:
        return forms::vbKeySpace;
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        return static_cast<int16_t>(forms::vbKeyF1 + (key - Qt::Key_F1));
    }
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return static_cast<int16_t>(key); // the codes are the upper-case letters' and digits'
    }
    return 0;
}

int16_t ShiftOf(const QKeyEvent& p_oEvent) {
    const Qt::KeyboardModifiers m = p_oEvent.modifiers();
    return static_cast<int16_t>((m.testFlag(Qt::ShiftModifier) ? forms::vbShiftMask : 0) |
                                (m.testFlag(Qt::ControlModifier) ? forms::vbCtrlMask : 0) |
                                (m.testFlag(Qt::AltModifier) ? forms::vbAltMask : 0));
}

// Qt centres a dialog on its parent before the dialog's layout has given it its final size,
// and may leave it partly off the screen then: it is placed here instead, as forms are.
void PlaceOverOwner(QDialog& p_dlg) {
    p_dlg.ensurePolished();
    QEvent layout(QEvent::LayoutRequest); // a message box takes its size from this
    QCoreApplication::sendEvent(&p_dlg, &layout);
    p_dlg.adjustSize();
    QWidget* owner = p_dlg.parentWidget();
    QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    QRect area = owner != nullptr ? owner->frameGeometry() : screen != nullptr ? screen->availableGeometry() : QRect();
    if (area.isValid()) {
        p_dlg.move(PlacedOn(area, p_dlg.size(), owner));
    }
}

// Deletes the window it watches at the end of the scope, unless its owner took it first.
template <class T> struct DeleteAtEnd {
    QPointer<T>& p;
    ~DeleteAtEnd() { delete p.data(); }
};

// What a window manager offers on a window's frame (_MOTIF_WM_HINTS, written after Qt's,
// which leave the functions open, so that a window manager such as openbox offers them all):
// moving and closing, resizing when it is sizable, and minimizing and maximizing only as the
// form allows them. A dialog never minimizes, since a modal window out of sight leaves windows
// that take no input and a dialog belongs with its owner.
void HintFrame(QWidget& p_w, bool p_bSizable, bool p_bMinimize, bool p_bMaximize, bool p_bClose) {
#if KX_HAVE_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    xcb_connection_t* c = x11->connection();
    static const char kName[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
    if (atom == nullptr) {
        return;
    }
    enum : uint32_t { kFunctions = 1, kDecorations = 2 };
    enum : uint32_t { kFnResize = 2, kFnMove = 4, kFnMinimize = 8, kFnMaximize = 16, kFnClose = 32 };
    enum : uint32_t {
        kDecBorder = 2, kDecResize = 4, kDecTitle = 8, kDecMenu = 16, kDecMinimize = 32, kDecMaximize = 64
    };
    const uint32_t hints[5] = {kFunctions | kDecorations,
                               kFnMove | (p_bClose ? kFnClose : 0u) | (p_bSizable ? kFnResize : 0u) |
                                   (p_bMinimize ? kFnMinimize : 0u) | (p_bMaximize ? kFnMaximize : 0u),
                               kDecBorder | kDecTitle | (p_bClose ? kDecMenu : 0u) | (p_bSizable ? kDecResize : 0u) |
                                   (p_bMinimize ? kDecMinimize : 0u) | (p_bMaximize ? kDecMaximize : 0u),
                               0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(p_w.winId()), atom->atom, atom->atom,
                        32, 5, hints);
    free(atom);
#else
    (void)p_w;
    (void)p_bSizable;
    (void)p_bMinimize;
    (void)p_bMaximize;
    (void)p_bClose;
#endif
}

// A window shown again, over the others and active.
void BringUp(QWidget& p_w) {
    if (p_w.isMinimized()) {
        p_w.showNormal();
    }
    p_w.raise();
    p_w.activateWindow();
}

FormPeer* PeerOf(const forms::Form& p_frm) {
    return dynamic_cast<FormPeer*>(p_frm.GetPeer());
}

} // namespace

QtBackend::QtBackend(int& p_nArgc, char** p_aArgv)
    : m_oAppHook([this](QObject* p_pTarget, QEvent* p_pEvent) { return AppEvent(p_pTarget, p_pEvent); }) {
    if (&loop::CurrentTimerDriver() != &QtTimerDriver::Instance() && loop::RunningTimerCount() != 0) {
        Refuse("cannot start while timers run on another driver");
    }
    if (QCoreApplication::instance() == nullptr) {
        std::string why = WhyNoDisplay();
        if (!why.empty()) {
            Refuse("cannot start: " + why);
        }
        m_oApp = std::make_unique<QApplication>(p_nArgc, p_aArgv);
        ReleaseDisplayCheck(); // Qt has its own connection now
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
    if (!loop::SetTimerDriver(&QtTimerDriver::Instance()) &&
        &loop::CurrentTimerDriver() != &QtTimerDriver::Instance()) {
        Refuse("cannot take over the timers while they run on another driver");
    }
    m_oPrevious = forms::SetBackend(this);
    qApp->installEventFilter(&m_oAppHook);
    m_oWatch = std::make_unique<WindowWatch>(*this);
}

QtBackend::~QtBackend() {
    m_oWatch.reset();
    qApp->removeEventFilter(&m_oAppHook);
    for (forms::Form* f : std::set<forms::Form*>(m_aForms)) {
        DropPeers(*f);
    }
    forms::SetBackend(m_oPrevious);
    loop::SetTimerDriver(nullptr); // refused while timers run: the Qt driver then stays
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_oApp.reset();
}

int QtBackend::Run() {
    m_bRunning = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{m_bRunning};
    QuitWhenNoneShown();
    return QApplication::exec();
}

void QtBackend::Report(const std::string& p_sWhat) {
    std::fprintf(stderr, "kxqt: an error reached the user interface: %s\n", p_sWhat.c_str());
    m_aErrors.push_back(p_sWhat);
}

void QtBackend::WindowDestroyed(uintptr_t p_nNativeId) {
    for (forms::Form* f : m_aForms) {
        FormPeer* fp = PeerOf(*f);
        QWidget* w = fp != nullptr ? fp->Window() : nullptr;
        if (w == nullptr || !w->isWindow() || w->internalWinId() != p_nNativeId || !f->IsLoaded()) {
            continue;
        }
        std::fprintf(stderr, "kxqt: the window of %s was destroyed from outside: the form closes\n",
                     f->Name().c_str());
        auto keep = std::static_pointer_cast<forms::Form>(f->shared_from_this());
        Deliver([keep] { keep->Unload(forms::vbFormControlMenu); });
        return;
    }
}

void QtBackend::BlockedClicked(uintptr_t p_nNativeId) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
        return;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->internalWinId() != p_nNativeId) {
            continue;
        }
        // A window opened over the modal one (its message box) is not blocked by it.
        for (QWindow* up = w->windowHandle(); up != nullptr; up = up->transientParent()) {
            if (up == modal->windowHandle()) {
                return;
            }
        }
        QTimer::singleShot(0, modal, [modal] { BringUp(*modal); });
        return;
    }
}

void QtBackend::Deliver(const std::function<void()>& p_fn) {
    try {
        p_fn();
    } catch (const AutomationError& e) {
        Report("error " + std::to_string(e.Number()) + " (" + e.Source() + "): " + e.Description());
    } catch (const std::exception& e) {
        Report(e.what());
    } catch (...) {
        Report("an unknown error");
    }
    try {
        SyncFocus();
    } catch (...) {
        Report("the focus could not follow the run time");
    }
}

void QtBackend::UserActsIn(QWidget* p_wWindow) {
    if (p_wWindow == nullptr || QApplication::activeWindow() == p_wWindow) {
        return;
    }
    QPointer<QWidget> w(p_wWindow);
    std::erase_if(m_aActivated, [&w](const QPointer<QWidget>& p_w) { return p_w.isNull() || p_w == w; });
    m_aActivated.push_back(w);
}

QWidget* QtBackend::WindowOf(const forms::Form& p_frm) const {
    FormPeer* fp = PeerOf(p_frm);
    return fp != nullptr ? fp->Window() : nullptr;
}

QWidget* QtBackend::WidgetOf(const forms::Control& p_ctl) const {
    auto* p = dynamic_cast<ControlPeer*>(p_ctl.GetPeer());
    return p != nullptr ? p->Widget() : nullptr;
}

void QtBackend::SaveScreenshot(const forms::Form& p_frm, const std::string& p_sPath) const {
    QWidget* w = WindowOf(p_frm);
    if (w == nullptr || !w->isVisible()) {
        Refuse("cannot take a picture of the form " + p_frm.Name() + ": it is not shown");
    }
    QPixmap pm = w->grab();
    if (pm.isNull() || !pm.save(ToQString(p_sPath), "PNG")) {
        Refuse("cannot write the picture of the form " + p_frm.Name() + " to " + p_sPath);
    }
}

// Peers.

FormPeer* QtBackend::EnsurePeers(forms::Form& p_frm) {
    FormPeer* fp = PeerOf(p_frm);
    if (fp == nullptr) {
        QWidget* parent = nullptr;
        if (forms::Control* inside = p_frm.ShownInside()) {
            if (auto* ts = dynamic_cast<TabStripPeer*>(inside->GetPeer())) {
                parent = ts->PageArea(p_frm);
            }
        }
        auto owned = std::make_unique<FormPeer>(*this, p_frm, parent);
        fp = owned.get();
        p_frm.SetPeer(std::move(owned));
        m_aForms.insert(&p_frm);
        fp->ApplyAll();
        if (forms::Control* inside = p_frm.ShownInside()) {
            if (auto* ts = dynamic_cast<TabStripPeer*>(inside->GetPeer())) {
                ts->PagesChanged();
            }
        }
    }
    ForEachControl(p_frm.Controls(), [this](forms::Control& c) { EnsurePeer(c); });
    return fp;
}

ControlPeer* QtBackend::EnsurePeer(forms::Control& p_ctl) {
    if (auto* p = dynamic_cast<ControlPeer*>(p_ctl.GetPeer())) {
        return p;
    }
    QWidget* parent = nullptr;
    forms::ControlHolder* holder = p_ctl.Container();
    if (auto* holderCtl = dynamic_cast<forms::Control*>(holder)) {
        ControlPeer* hp = EnsurePeer(*holderCtl);
        parent = hp != nullptr ? hp->Inside() : nullptr;
    } else if (auto* f = dynamic_cast<forms::Form*>(holder)) {
        FormPeer* fp = PeerOf(*f);
        parent = fp != nullptr ? fp->Window() : nullptr;
    }
    if (parent == nullptr) {
        return nullptr; // its holder has no window (yet)
    }
    std::unique_ptr<ControlPeer> peer;
    if (auto* lv = dynamic_cast<listview::ListView*>(&p_ctl)) {
        peer = std::make_unique<ListViewPeer>(*this, *lv, parent);
    } else if (auto* bt = dynamic_cast<forms::CommandButton*>(&p_ctl)) {
        peer = std::make_unique<ButtonPeer>(*this, *bt, parent);
    } else if (auto* txt = dynamic_cast<forms::TextBox*>(&p_ctl)) {
        peer = std::make_unique<TextBoxPeer>(*this, *txt, parent);
    } else if (auto* cmb = dynamic_cast<forms::ComboBox*>(&p_ctl)) {
        peer = std::make_unique<ComboBoxPeer>(*this, *cmb, parent);
    } else if (auto* opt = dynamic_cast<forms::OptionButton*>(&p_ctl)) {
        peer = std::make_unique<OptionPeer>(*this, *opt, parent);
    } else if (auto* chk = dynamic_cast<forms::CheckBox*>(&p_ctl)) {
        peer = std::make_unique<CheckBoxPeer>(*this, *chk, parent);
    } else if (auto* fra = dynamic_cast<forms::Frame*>(&p_ctl)) {
        peer = std::make_unique<FramePeer>(*this, *fra, parent);
    } else if (auto* lbl = dynamic_cast<forms::Label*>(&p_ctl)) {
        peer = std::make_unique<LabelPeer>(*this, *lbl, parent);
    } else if (auto* img = dynamic_cast<forms::Image*>(&p_ctl)) {
        peer = std::make_unique<ImagePeer>(*this, *img, parent);
    } else if (auto* ts = dynamic_cast<forms::TabStrip*>(&p_ctl)) {
        peer = std::make_unique<TabStripPeer>(*this, *ts, parent);
    } else if (auto* uc = dynamic_cast<container::UserControl*>(&p_ctl); uc != nullptr && !uc->OwnControls().empty() &&
                                                                         uc->ShowsFace()) {
        peer = std::make_unique<HolderPeer>(*this, p_ctl, new QWidget(parent));
    } else {
        peer = std::make_unique<HolderPeer>(*this, p_ctl, nullptr); // invisible at run time
    }
    ControlPeer* p = peer.get();
    p_ctl.SetPeer(std::move(peer));
    p->ApplyAll();
    return p;
}

void QtBackend::DropPeers(forms::Form& p_frm) {
    ForEachControl(p_frm.Controls(), [](forms::Control& c) { c.SetPeer(nullptr); });
    p_frm.SetPeer(nullptr);
    m_aForms.erase(&p_frm);
}

void QtBackend::FormLoaded(forms::Form& p_frm) {
    EnsurePeers(p_frm);
}

void QtBackend::FormUnloaded(forms::Form& p_frm) {
    if (PeerOf(p_frm) == nullptr) {
        return;
    }
    DropPeers(p_frm);
    QuitWhenNoneShown();
}

void QtBackend::ShowWindow(forms::Form& p_frm, bool p_bModal) {
    FormPeer* fp = EnsurePeers(p_frm);
    FormWindow* w = fp->Window();
    if (w == nullptr) {
        Refuse("lost the window of the form " + p_frm.Name());
    }
    if (p_bModal) {
        w->setWindowModality(Qt::ApplicationModal);
    }
    fp->PlaceOnce();
    const int16_t border = p_frm.BorderStyle();
    const bool sizable = border == forms::vbSizable || border == forms::vbSizableToolWindow;
    const bool box = p_frm.ControlBox() != 0;
    if (w->isWindow() && (p_bModal || fp->IsDialog())) {
        // Transient for the window it opens over (not Qt's hidden leader), so that a window
        // manager keeps it over that one and minimizes it with it. Not a Qt parent: the
        // owner may be a program's window that goes first.
        if (QWidget* owner = OwnerWindow(w); owner != nullptr && owner->windowHandle() != nullptr) {
            w->winId();
            w->windowHandle()->setTransientParent(owner->windowHandle());
        }
        if (border != forms::vbBSNone) {
            HintFrame(*w, sizable, false, sizable && p_frm.MaxButton() != 0, box);
        }
    } else if (w->isWindow() && border != forms::vbBSNone) {
        // A main window keeps the buttons its form asks for, and no others.
        w->winId();
        HintFrame(*w, sizable, box && p_frm.MinButton() != 0, box && sizable && p_frm.MaxButton() != 0, box);
    }
    w->show();
    if (w->isWindow()) {
        m_oWatch->Watch(w->internalWinId());
    }
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        w->raise(); // offscreen windows have no stacking order
    }
    w->activateWindow();
    SyncFocus(*w); // the window may become active only later: its focus widget waits for it
}

void QtBackend::ShowForm(forms::Form& p_frm) {
    ShowWindow(p_frm, false);
}

void QtBackend::HideForm(forms::Form& p_frm) {
    if (QWidget* w = WindowOf(p_frm)) {
        w->hide();
    }
    QuitWhenNoneShown();
}

void QtBackend::ShowModal(forms::Form& p_frm) {
    ShowWindow(p_frm, true);
    FormPeer* fp = PeerOf(p_frm);
    if (fp == nullptr || !p_frm.IsLoaded()) {
        return;
    }
    // The form's unloading quits this loop (its peer's end does); an application that quits
    // ends it too (and every loop started after), and the form is then cancelled here.
    {
        OpenedScope open(m_aOpened, {nullptr, p_frm.weak_from_this()});
        QEventLoop loop;
        fp->SetModalLoop(&loop);
        loop.exec(QEventLoop::DialogExec);
        if (FormPeer* still = PeerOf(p_frm); still == fp) {
            fp->SetModalLoop(nullptr);
        }
    }
    if (p_frm.IsLoaded()) {
        CancelModal(p_frm);
    }
    // Without a window manager nobody gives the keyboard back when a modal window goes: the
    // window it opened over takes it again, so that the user's next key reaches it.
    if (QWidget* back = OwnerWindow(WindowOf(p_frm)); back != nullptr) {
        back->activateWindow();
    }
}

void QtBackend::CancelModal(forms::Form& p_frm) {
    auto keep = std::static_pointer_cast<forms::Form>(p_frm.shared_from_this());
    Deliver([keep] { keep->UserKey(27); }); // Escape: the form's Cancel, as the user gives it
    if (keep->IsLoaded()) {
        Deliver([keep] { keep->Unload(forms::vbFormCode); });
    }
}

void QtBackend::CancelOpenedSince(size_t p_nFirst) {
    for (size_t i = m_aOpened.size(); i-- > p_nFirst;) {
        if (i >= m_aOpened.size()) {
            continue; // a cancel closed more than its own
        }
        const Opened o = m_aOpened[i];
        if (auto form = std::dynamic_pointer_cast<forms::Form>(o.oForm.lock())) {
            if (form->IsLoaded()) {
                CancelModal(*form);
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(o.wShown.data())) {
            dialog->reject();
        } else if (o.wShown) {
            o.wShown->close(); // a menu: nothing chosen
        }
    }
}

void QtBackend::PopupMenu(forms::Form& p_frm, forms::Menu& p_mn) {
    // On the heap, watched: the window it opens over is the program's, which may delete it
    // (and the menu with it) while the menu runs.
    QPointer<QMenu> menu = new QMenu(OwnerWindow());
    DeleteAtEnd<QMenu> drop{menu};
    std::map<QAction*, std::shared_ptr<forms::Menu>> items;
    std::function<void(QMenu&, const forms::Menu&)> build = [&](QMenu& p_m, const forms::Menu& p_parent) {
        for (const auto& item : p_parent.Items()) {
            if (item->Visible() == 0) {
                continue;
            }
            QAction* a = nullptr;
            if (item->Caption() == "-") {
                a = p_m.addSeparator();
            } else if (!item->Items().empty()) {
                QMenu* sub = p_m.addMenu(ToQString(item->Caption()));
                build(*sub, *item);
                a = sub->menuAction();
            } else {
                a = p_m.addAction(ToQString(item->Caption()));
                a->setCheckable(item->Checkable());
                a->setChecked(item->Checked() != 0);
                items[a] = item;
            }
            a->setEnabled(item->Enabled() != 0);
            m_mOpenMenu[item.get()] = a;
        }
    };
    build(*menu, p_mn);
    const MenuKeepOpen keepOpen(*this, *menu, [&items](QAction* p_a) {
        auto it = items.find(p_a);
        return it != items.end() ? it->second : nullptr;
    });
    struct Close {
        std::map<const forms::Menu*, QPointer<QAction>>& m;
        ~Close() { m.clear(); }
    } close{m_mOpenMenu};
    // A menu the keyboard opened shows where the list said (at a header), else at the pointer.
    const QPoint at = m_oPopupAt.value_or(PointerPos());
    m_oPopupAt.reset();
    QAction* chosen = nullptr;
    {
        OpenedScope open(m_aOpened, {menu.data(), {}});
        chosen = menu->exec(at); // none when the menu went meanwhile
    }
    m_mOpenMenu.clear();
    if (!menu) {
        return;
    }
    if (auto it = items.find(chosen); chosen != nullptr && it != items.end()) {
        it->second->Choose();
    }
}

int32_t QtBackend::MsgBox(const forms::MsgBoxRequest& p_oRequest) {
    // On the heap, watched, as the popup menu: its owner may go while it runs.
    QPointer<QMessageBox> dialog = new QMessageBox(OwnerWindow());
    DeleteAtEnd<QMessageBox> drop{dialog};
    QMessageBox& box = *dialog;
    box.setWindowTitle(p_oRequest.sTitle.empty() ? QCoreApplication::applicationName() : ToQString(p_oRequest.sTitle));
    box.setText(ToQString(p_oRequest.sPrompt));
    switch (p_oRequest.Icon()) {
    case forms::vbCritical:
        box.setIcon(QMessageBox::Critical);
        break;
    case forms::vbQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case forms::vbExclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case forms::vbInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    using SB = QMessageBox::StandardButton;
    std::vector<std::pair<SB, int32_t>> buttons;
    switch (p_oRequest.Buttons()) {
    case forms::vbOKCancel:
        buttons = {{SB::Ok, forms::vbOK}, {SB::Cancel, forms::vbCancel}};
        break;
    case forms::vbAbortRetryIgnore:
        buttons = {{SB::Abort, forms::vbAbort}, {SB::Retry, forms::vbRetry}, {SB::Ignore, forms::vbIgnore}};
        break;
    case forms::vbYesNoCancel:
        buttons = {{SB::Yes, forms::vbYes}, {SB::No, forms::vbNo}, {SB::Cancel, forms::vbCancel}};
        break;
    case forms::vbYesNo:
        buttons = {{SB::Yes, forms::vbYes}, {SB::No, forms::vbNo}};
        break;
    case forms::vbRetryCancel:
        buttons = {{SB::Retry, forms::vbRetry}, {SB::Cancel, forms::vbCancel}};
        break;
    default:
        buttons = {{SB::Ok, forms::vbOK}};
        break;
    }
    std::map<QAbstractButton*, int32_t> answers;
    int32_t cancel = 0;
    for (const auto& [sb, answer] : buttons) {
        QAbstractButton* b = box.addButton(sb);
        answers[b] = answer;
        if (answer == forms::vbCancel) {
            cancel = answer;
            box.setEscapeButton(b);
        }
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(box.button(buttons.front().first)));
    PlaceOverOwner(box);
    HintFrame(box, false, false, false, true);
    {
        OpenedScope open(m_aOpened, {dialog.data(), {}});
        box.exec();
    }
    auto it = dialog ? answers.find(box.clickedButton()) : answers.end();
    if (it != answers.end()) {
        return it->second;
    }
    return cancel != 0 ? cancel : buttons.front().second;
}

bool QtBackend::ShowOpen(forms::FileDialog& p_dlg) {
    // The run time's filter is "description|pattern|..."; Qt's "description (pattern);;...".
    QStringList filters;
    QStringList parts = ToQString(p_dlg.Filter()).split('|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        if (qsizetype open = desc.lastIndexOf('('); open > 0 && desc.endsWith(')')) {
            desc = desc.left(open).trimmed();
        }
        filters << desc + " (" + parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ') + ")";
    }
    QPointer<QFileDialog> dialog =
        new QFileDialog(OwnerWindow(), ToQString(p_dlg.DialogTitle()), ToQString(p_dlg.InitDir()));
    DeleteAtEnd<QFileDialog> drop{dialog};
    QFileDialog& dlg = *dialog;
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
    }
    if (!p_dlg.FileName().empty()) {
        dlg.selectFile(ToQString(p_dlg.FileName()));
    }
    PlaceOverOwner(dlg);
    HintFrame(dlg, true, false, true, true);
    int answer = QDialog::Rejected;
    {
        OpenedScope open(m_aOpened, {dialog.data(), {}});
        answer = dlg.exec();
    }
    if (!dialog || answer != QDialog::Accepted || dlg.selectedFiles().isEmpty()) {
        return false;
    }
    p_dlg.SetFileName(FromQString(dlg.selectedFiles().first()));
    return true;
}

void QtBackend::ControlChanged(forms::Control& p_ctl, std::string_view p_sSetting) {
    if (auto* p = dynamic_cast<ControlPeer*>(p_ctl.GetPeer())) {
        p->Apply(p_sSetting);
        return;
    }
    // A control placed after its form loaded gets its widget now.
    forms::Form* f = p_ctl.ParentForm();
    if (f != nullptr && PeerOf(*f) != nullptr) {
        EnsurePeer(p_ctl);
    }
}

void QtBackend::FormChanged(forms::Form& p_frm, std::string_view p_sSetting) {
    if (FormPeer* fp = PeerOf(p_frm)) {
        fp->Apply(p_sSetting);
    }
    if (p_sSetting == "Caption") {
        if (forms::Control* inside = p_frm.ShownInside()) {
            if (auto* ts = dynamic_cast<TabStripPeer*>(inside->GetPeer())) {
                ts->PagesChanged();
            }
        }
    }
}

void QtBackend::MenuChanged(forms::Menu& p_mn, std::string_view p_sSetting) {
    auto it = m_mOpenMenu.find(&p_mn);
    if (it == m_mOpenMenu.end() || !it->second) {
        return; // a menu is built afresh each time it pops up
    }
    if (p_sSetting == "Caption") {
        it->second->setText(ToQString(p_mn.Caption()));
    } else if (p_sSetting == "Enabled") {
        it->second->setEnabled(p_mn.Enabled() != 0);
    } else if (p_sSetting == "Visible") {
        it->second->setVisible(p_mn.Visible() != 0);
    } else if (p_sSetting == "Checked") {
        it->second->setCheckable(p_mn.Checkable());
        it->second->setChecked(p_mn.Checked() != 0);
    }
}

// Windows, focus and input.

QWidget* QtBackend::OwnerWindow(const QWidget* p_wExcept) const {
    auto usable = [p_wExcept](QWidget* p_w) {
        return p_w != nullptr && p_w != p_wExcept && p_w->isWindow() && p_w->isVisible() &&
               p_w->windowType() != Qt::Popup && p_w->windowType() != Qt::ToolTip;
    };
    if (QWidget* modal = QApplication::activeModalWidget(); usable(modal)) {
        return modal;
    }
    if (QWidget* active = QApplication::activeWindow(); usable(active)) {
        return active;
    }
    for (auto it = m_aActivated.rbegin(); it != m_aActivated.rend(); ++it) {
        if (usable(it->data())) {
            return it->data();
        }
    }
    for (forms::Form* f : m_aForms) {
        if (FormPeer* fp = PeerOf(*f); fp != nullptr && usable(fp->Window())) {
            return fp->Window();
        }
    }
    return nullptr;
}

QPoint QtBackend::PointerPos() const {
    return m_bPointerKnown ? m_ptPointer : QCursor::pos();
}

void QtBackend::QuitWhenNoneShown() {
    if (!m_bRunning) {
        return;
    }
    for (forms::Form* f : m_aForms) {
        if (FormPeer* fp = PeerOf(*f); fp != nullptr && fp->Window() != nullptr && fp->Window()->isWindow() &&
                                        fp->Window()->isVisible()) {
            return;
        }
    }
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void QtBackend::SyncFocus() {
    if (auto* window = dynamic_cast<FormWindow*>(QApplication::activeWindow())) {
        SyncFocus(*window);
    }
}

void QtBackend::SyncFocus(FormWindow& p_wWindow) {
    forms::Form* form = p_wWindow.GetForm();
    QWidget* focused = p_wWindow.focusWidget();
    // A page shown inside the window keeps its own active control: while the focus is on
    // one of the page's controls, that page's choice counts, not the window form's.
    if (ControlPeer* has = ControlPeer::Of(focused)) {
        forms::Form* inner = has->GetControl().ParentForm();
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
    if (peer != nullptr && peer != ControlPeer::Of(focused) && peer->Widget() != nullptr &&
        peer->Widget()->window() == &p_wWindow && !peer->Widget()->isHidden()) {
        peer->Widget()->setFocus(Qt::OtherFocusReason);
    }
}

bool QtBackend::AppEvent(QObject* p_pTarget, QEvent* p_pEvent) {
    switch (p_pEvent->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        m_ptPointer = static_cast<QMouseEvent*>(p_pEvent)->globalPosition().toPoint();
        m_bPointerKnown = true;
        return false;
    case QEvent::ContextMenu:
        m_ptPointer = static_cast<QContextMenuEvent*>(p_pEvent)->globalPos();
        m_bPointerKnown = true;
        return false;
    case QEvent::WindowStateChange:
        // A modal window minimized (by a window manager's button or request) would leave the
        // user with windows that take no input: it comes back at once.
        if (p_pTarget->isWidgetType()) {
            auto* w = static_cast<QWidget*>(p_pTarget);
            if (w->isWindow() && w->isModal() && w->isMinimized()) {
                QTimer::singleShot(0, w, [w] { BringUp(*w); });
            }
        }
        return false;
    case QEvent::WindowActivate:
        if (p_pTarget->isWidgetType() && static_cast<QWidget*>(p_pTarget)->isWindow()) {
            QPointer<QWidget> w(static_cast<QWidget*>(p_pTarget));
            std::erase_if(m_aActivated, [&w](const QPointer<QWidget>& p_w) { return p_w.isNull() || p_w == w; });
            m_aActivated.push_back(w);
        }
        return false;
    case QEvent::FocusIn:
        if (ControlPeer* p = ControlPeer::Of(p_pTarget)) {
            p->GetControl().SetFocus();
        }
        return false;
    case QEvent::KeyPress: {
        if (!p_pTarget->isWidgetType()) {
            return false;
        }
        auto* target = static_cast<QWidget*>(p_pTarget);
        QWidget* focus = target->window()->focusWidget();
        // Once per key: at the widget Qt gives it to first (the window's focus widget, else
        // the window), in a window of a form.
        if (target != focus && !(focus == nullptr && target->isWindow())) {
            return false;
        }
        const auto& key = *static_cast<QKeyEvent*>(p_pEvent);
        if (PressedKey(target, key)) {
            return true;
        }
        int16_t code = KeyAsciiOf(key);
        return code != 0 && RouteKey(target, code);
    }
    default:
        return false;
    }
}

bool QtBackend::PressedKey(QWidget* p_wTarget, const QKeyEvent& p_oEvent) {
    auto* window = dynamic_cast<FormWindow*>(p_wTarget->window());
    if (window == nullptr || window->GetForm() == nullptr) {
        return false;
    }
    ControlPeer* peer = ControlPeer::Of(p_wTarget);
    const int16_t code = KeyCodeOf(p_oEvent);
    if (peer == nullptr || code == 0 || !peer->GetControl().TakesKeyDown() || !peer->GetControl().SetFocus()) {
        return false;
    }
    return peer->PressedKey(code, ShiftOf(p_oEvent));
}

bool QtBackend::RouteKey(QWidget* p_wTarget, int16_t p_nKeyAscii) {
    auto* window = dynamic_cast<FormWindow*>(p_wTarget->window());
    if (window == nullptr || window->GetForm() == nullptr) {
        return false; // a message box, menu or file dialog: Qt's own keys
    }
    auto keep = std::static_pointer_cast<forms::Form>(window->GetForm()->shared_from_this());
    ControlPeer* peer = ControlPeer::Of(p_wTarget);
    if (peer != nullptr && !peer->GetControl().SetFocus()) {
        peer = nullptr;
    }
    // No key preview: Enter and Escape go to the form's buttons first, everything else to
    // the focused control; Qt's dialogs never see them (no rejection on Escape).
    if (p_nKeyAscii == 13 || p_nKeyAscii == 27 || peer == nullptr) {
        Deliver([keep, p_nKeyAscii] { keep->UserKey(p_nKeyAscii); });
        return true;
    }
    return peer->TypedKey(p_nKeyAscii);
}

} // namespace kx::qt
