// What runs a nested loop: a modal form, the popup menu, a message box and the file dialog;
// the stack of what they show, which a caller that ends its user action cancels.

#include <map>
#include <memory>
#include <utility>

#include <QAction>
#include <QCursor>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <kolvex/forms/FileDialog.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/Menu.h>
#include <kolvex/qt/internal/FormPeer.h>
#include <kolvex/qt/internal/MenuKeepOpen.h>
#include <kolvex/qt/internal/QtBackendImpl.h>
#include <kolvex/qt/internal/QtConvert.h>

namespace kx::qt {

// Keeps what a nested loop shows on the list of what is open while the loop runs.
class QtBackend::Impl::OpenedScope {
public:
    OpenedScope(std::vector<Opened>& p_a, Opened p_o) : m_a(p_a), m_n(p_a.size()) {
        m_a.push_back(std::move(p_o));
    }
    ~OpenedScope() { m_a.resize(m_n); }
    OpenedScope(const OpenedScope&) = delete;
    OpenedScope& operator=(const OpenedScope&) = delete;

private:
    std::vector<Opened>& m_a;
    size_t m_n;
};

namespace {

// Qt centres a dialog on its parent before the dialog's layout has given it its final size,
// and may leave it partly off the screen then: it is placed here instead, as forms are.
void PlaceOverOwner(QDialog& p_dlg) {
    p_dlg.ensurePolished();
    QEvent layout(QEvent::LayoutRequest); // a message box takes its size from this
    QCoreApplication::sendEvent(&p_dlg, &layout);
    p_dlg.adjustSize();
    QWidget* owner = p_dlg.parentWidget();
    QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    QRect area = owner != nullptr    ? owner->frameGeometry()
                 : screen != nullptr ? screen->availableGeometry()
                                     : QRect();
    if (area.isValid()) {
        p_dlg.move(PlacedOn(area, p_dlg.size(), owner));
    }
}

// Deletes the window it watches at the end of the scope, unless its owner took it first.
template <class T> struct DeleteAtEnd {
    QPointer<T>& p;
    ~DeleteAtEnd() { delete p.data(); }
};

} // namespace

void QtBackend::Impl::ShowModal(forms::Form& p_frm) {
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

void QtBackend::Impl::CancelModal(forms::Form& p_frm) {
    auto keep = std::static_pointer_cast<forms::Form>(p_frm.shared_from_this());
    Deliver([keep] { keep->UserKey(27); }); // Escape: the form's Cancel, as the user gives it
    if (keep->IsLoaded()) {
        Deliver([keep] { keep->Unload(forms::vbFormCode); });
    }
}

void QtBackend::Impl::CancelOpenedSince(size_t p_nFirst) {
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

QPoint QtBackend::Impl::PointerPos() const {
    return m_bPointerKnown ? m_oPointer : QCursor::pos();
}

void QtBackend::Impl::PopupMenu(forms::Menu& p_mn) {
    // On the heap, watched: the window it opens over is the program's, which may delete it
    // (and the menu with it) while the menu runs.
    QPointer<QMenu> menu = new QMenu(OwnerWindow(nullptr));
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
    const MenuKeepOpen keepOpen(m_oOwner, *menu, [&items](QAction* p_a) {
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

void QtBackend::Impl::MenuChanged(forms::Menu& p_mn, std::string_view p_sSetting) {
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

int32_t QtBackend::Impl::MsgBox(const forms::MsgBoxRequest& p_oRequest) {
    // On the heap, watched, as the popup menu: its owner may go while it runs.
    QPointer<QMessageBox> dialog = new QMessageBox(OwnerWindow(nullptr));
    DeleteAtEnd<QMessageBox> drop{dialog};
    QMessageBox& box = *dialog;
    box.setWindowTitle(p_oRequest.sTitle.empty() ? QCoreApplication::applicationName()
                                                 : ToQString(p_oRequest.sTitle));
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

bool QtBackend::Impl::ShowOpen(forms::FileDialog& p_dlg) {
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
        new QFileDialog(OwnerWindow(nullptr), ToQString(p_dlg.DialogTitle()), ToQString(p_dlg.InitDir()));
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

} // namespace kx::qt
