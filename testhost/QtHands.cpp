#include "testhost/QtHands.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

#define QTEST_QPA_MOUSE_HANDLING // mouse events go through the window system, as a user's do
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "testhost/EndSignals.h"
#include <kolvex/container/PropertyPages.h>
#include <kolvex/listview/ColumnHeader.h>
#include <kolvex/listview/ColumnHeaders.h>
#include <kolvex/qt/ItemGeometry.h>

namespace kolvex {

using kx::forms::Form;

namespace {

// The pause between steps in milliseconds. A step that finds its window not ready just returns and
// tries again after this pause.
constexpr int kStepMs = 1;

[[noreturn]] void Cannot(const std::string& p_sWhy) {
    throw std::runtime_error(p_sWhy);
}

// Types text as a keyboard delivers it. A character with no ASCII key (é, 日) comes as the
// key event of a keyboard layout or an input method: the text, and Qt's key for it, never an
// ASCII key code.
void TypeText(QWidget* p_w, const QString& p_sText) {
    for (const char32_t c : p_sText.toStdU32String()) {
        if (c < 0x80) {
            QTest::keyClick(p_w, static_cast<char>(c));
            continue;
        }
        // Qt names the keys of Latin-1 characters, letters by their capital; the rest have none.
        const char32_t upper = QChar::toUpper(c);
        const char32_t named = upper <= 0xFF ? upper : c;
        const auto key = named <= 0xFF ? static_cast<Qt::Key>(named) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, p_w, key, QString::fromUcs4(&c, 1), Qt::NoModifier);
    }
}

// Goes up to the top-level window, because a child widget often has no native window of its own.
// Keys sent to the native window are passed on by Qt to the widget with the focus.
QWindow* HandleOf(QWidget* p_w) {
    QWidget* top = p_w->window();
    QWindow* h = top->windowHandle();
    if (h == nullptr) {
        Cannot("the window of " + top->objectName().toStdString() + " is not shown");
    }
    return h;
}

QTreeWidget* TreeOf(QWidget* p_w, const std::string& p_sName) {
    auto* tree = qobject_cast<QTreeWidget*>(p_w);
    if (tree == nullptr) {
        Cannot(p_sName + " has no list widget");
    }
    return tree;
}

// Rows count from 1 in the script and from 0 in Qt; a number out of range gives null and an error.
// The row is scrolled into view first, so that the rectangle the caller asks for next lies inside
// the viewport.
QTreeWidgetItem* RowOf(QTreeWidget* p_pTree, int32_t p_nItem) {
    QTreeWidgetItem* row = p_pTree->topLevelItem(p_nItem - 1);
    if (row == nullptr) {
        Cannot("the list has no row " + std::to_string(p_nItem));
    }
    p_pTree->scrollToItem(row);
    return row;
}

// Takes a logical index, so the column is found even after it has been dragged elsewhere. A
// section at 120 that is 80 wide, in a header 24 high, gives the point (160, 12).
QPoint Middle(const QHeaderView& p_h, int p_nLogical) {
    return {p_h.sectionViewportPosition(p_nLogical) + p_h.sectionSize(p_nLogical) / 2, p_h.height() / 2};
}

// A user can only press where the header is in sight.
QPoint InSight(const QHeaderView& p_h, QPoint p_pt) {
    if (!p_h.viewport()->rect().contains(p_pt)) {
        Cannot("that place of the header is out of sight (scroll or widen the list)");
    }
    return p_pt;
}

// A user scrolls the list sideways until the part of the header from x to x + width (in
// the header's own length, not the viewport) is in sight; answers false when it is wider
// than the list.
bool ScrollIntoSight(QTreeWidget& p_tree, int p_nX, int p_nWidth) {
    QHeaderView& h = *p_tree.header();
    const int shown = h.viewport()->width();
    if (p_nWidth > shown) {
        return false;
    }
    QScrollBar* bar = p_tree.horizontalScrollBar();
    const int offset = h.offset();
    if (p_nX < offset) {
        bar->setValue(p_nX);
    } else if (p_nX + p_nWidth > offset + shown) {
        bar->setValue(p_nX + p_nWidth - shown);
    }
    QApplication::processEvents(); // the header follows the scroll bar
    return h.offset() <= p_nX && p_nX + p_nWidth <= h.offset() + shown;
}

// Where on the header a press grabs the right divider of a section, or none: as close to
// the divider as Qt takes it for that section's.
std::optional<QPoint> DividerGrip(const QHeaderView& p_h, int p_nLogical) {
    const int edge = p_h.sectionViewportPosition(p_nLogical) + p_h.sectionSize(p_nLogical);
    for (int x : {edge - 1, edge, edge + 1, edge - 2, edge + 2, edge - 3, edge + 3}) {
        if (p_h.viewport()->rect().contains(x, 0) && kx::qt::DividerAt(p_h, x) == p_nLogical) {
            return QPoint(x, p_h.height() / 2);
        }
    }
    return std::nullopt;
}

} // namespace

QtHands::QtHands(kx::qt::QtBackend& p_oUi, ScriptRunner& p_oRunner, kx::container::ClassLoader& p_oLoader,
                 bool p_bDesign, bool p_bScripted)
    : m_oUi(p_oUi), m_oRunner(p_oRunner), m_oLoader(p_oLoader), m_bDesign(p_bDesign),
      m_bScripted(p_bScripted) {
    m_oRunner.SetHands(this);
    // From the start: a message box shown while the form loads (a layout that cannot be
    // read, say) is answered too, or it would wait for a user who is not there.
    if (m_bScripted) {
        Arm();
    }
}

int QtHands::Run(Form& p_frmMain) {
    m_pMain = &p_frmMain;
    m_oRunner.SetMainForm(&p_frmMain);
    if (m_bDesign) {
        InstallDesignWays();
    }
    std::unique_ptr<QSocketNotifier> ends;
    if (const int fd = InstallEndSignals(); fd >= 0) {
        ends = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(ends.get(), &QSocketNotifier::activated, &m_oContext, [this] {
            if (EndSignal() != 0 && !m_bEnding) {
                m_bEnding = true;
                Arm(); // the steps close what is open, the form last
            }
        });
    }
    int rc = m_oUi.Run(); // a script's steps are under way since the hands were made
    if (m_oRunner.HasNext() && EndSignal() == 0) {
        m_oRunner.Fail("the main form was closed: nothing is left for the next action");
    }
    return rc;
}

QtHands::~QtHands() = default;

// Starts a timer that is neither waiting nor inside its handler, and makes one only when there is
// none. Without nesting two timers take turns: A fires and starts B, then B fires and starts A. If
// A's action opens a dialog, B fires inside it while A is still busy, so a third is made. The list
// thus grows with the depth of nesting, not with the length of the script.
void QtHands::Arm() {
    StepTimer* free = nullptr;
    for (const auto& t : m_aTimers) {
        if (!t->bFiring && !t->oTimer->isActive()) {
            free = t.get();
            break;
        }
    }
    if (free == nullptr) {
        m_aTimers.push_back(std::make_unique<StepTimer>());
        free = m_aTimers.back().get();
        free->oTimer = std::make_unique<QTimer>();
        free->oTimer->setSingleShot(true);
        free->oTimer->setInterval(kStepMs);
        // The raw pointer stays good when the vector grows, because the vector holds owning
        // pointers and the timers themselves do not move.
        QObject::connect(free->oTimer.get(), &QTimer::timeout, &m_oContext, [this, free] {
            free->bFiring = true;
            Step();
            free->bFiring = false;
        });
    }
    free->oTimer->start();
}

QWidget* QtHands::ActiveWindow() const {
    // A menu lies over any dialog, so it is looked for first. Other popups, such as the open list
    // of a combo box, do not count.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        return menu;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return m_pMain != nullptr ? m_oUi.WindowOf(*m_pMain) : nullptr;
}

void QtHands::Step() {
    // A new timer each time, before acting: a timer does not fire again inside its own
    // handler, and the action may run a loop of its own.
    Arm();
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        if (box->isVisible() && box->windowHandle() != nullptr && box->windowHandle()->isExposed()) {
            Progressed();
            m_oRunner.PrintMsgBox(box->windowTitle().toStdString(), box->text().toStdString());
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            if (ok == nullptr) {
                ok = box->defaultButton();
            }
            if (ok == nullptr && !box->buttons().isEmpty()) {
                ok = box->buttons().first();
            }
            if (ok != nullptr) {
                QTest::mouseClick(ok, Qt::LeftButton);
            }
        } else {
            Waiting("the message box " + box->windowTitle().toStdString() + " to show");
        }
        return;
    }
    if (m_bEnding) {
        // Ended from outside: every window closes as by its close box, the form last.
        Rescue();
        Waiting("the open windows to close");
        return;
    }
    QWidget* active = ActiveWindow();
    if (active == nullptr) {
        return; // the main form has gone; the loop is ending
    }
    if (m_oRunner.Failed()) {
        Rescue();
        Waiting("the open windows to close after the failure");
        return;
    }
    if (std::any_of(m_aActing.begin(), m_aActing.end(),
                    [&](const QPointer<QWidget>& w) { return w == active; })) {
        Waiting("the action on " + NameOf(active) + " to finish");
        return;
    }
    if (active->windowHandle() == nullptr || !active->windowHandle()->isExposed()) {
        Waiting(NameOf(active) + " to show");
        return;
    }
    if (!MenuOpen() && QApplication::activeWindow() != active) {
        // The window a modal one left (the sheet, the file dialog, the form) comes back when
        // the window system says so, as after a click on it; keys and shortcuts go to the
        // active window only.
        if (m_wActivating != active) {
            m_wActivating = active;
            active->activateWindow();
        }
        Waiting(NameOf(active) + " to become the active window");
        return;
    }
    m_wActivating = nullptr;
    if (!m_oRunner.HasNext()) {
        if (MenuOpen() || TopModal() != nullptr || FileDialogOpen()) {
            m_oRunner.Fail(std::string("the script ended with ") +
                           (MenuOpen()         ? std::string("the popup menu")
                            : FileDialogOpen() ? std::string("the file dialog")
                                               : DialogText(*TopModal())) +
                           " open");
            Rescue();
        } else if (!m_bClosing && m_pMain != nullptr && m_pMain->IsLoaded()) {
            Progressed();
            m_bClosing = true;
            Close(*m_pMain); // the script's end closes the main form
        } else {
            Waiting("the form to close");
        }
        return;
    }
    Progressed();
    size_t errors = m_oUi.Errors().size();
    m_aActing.emplace_back(active);
    m_oRunner.RunNext();
    m_aActing.erase(std::remove_if(m_aActing.begin(), m_aActing.end(),
                                   [&](const QPointer<QWidget>& w) { return w.isNull() || w == active; }),
                    m_aActing.end());
    if (!m_oRunner.Failed() && m_oUi.Errors().size() > errors) {
        m_oRunner.Fail(m_oUi.Errors().back());
    }
}

void QtHands::Progressed() {
    m_oWaiting.invalidate();
}

void QtHands::Waiting(const std::string& p_sFor) {
    if (!m_oWaiting.isValid() || p_sFor != m_sWaitingFor) {
        m_sWaitingFor = p_sFor;
        m_oWaiting.start();
        return;
    }
    if (m_oWaiting.elapsed() < m_nWaitMs) {
        return;
    }
    m_oWaiting.invalidate();
    if (!m_oRunner.Failed() && !m_bEnding) {
        m_oRunner.Fail("waited " + std::to_string(m_nWaitMs / 1000) + " s for " + p_sFor + " in vain");
        return; // the next steps close what is open
    }
    // Even closing did not end the loops: they are all told to return, so that the form
    // still unloads (and saves) and the program ends.
    std::fprintf(stderr, "harnix: error: the windows did not close; ending the event loops\n");
    QCoreApplication::exit(1);
}

std::string QtHands::NameOf(QWidget* p_w) const {
    if (const kx::forms::Form* f = m_oUi.FormOf(p_w)) {
        return f->Name();
    }
    if (qobject_cast<QFileDialog*>(p_w) != nullptr) {
        return "the file dialog";
    }
    if (qobject_cast<QMenu*>(p_w) != nullptr) {
        return "the popup menu";
    }
    return "the window " + p_w->windowTitle().toStdString();
}

// Closes one thing a call, the innermost first; the next step comes back for what is left.
void QtHands::Rescue() {
    // After a failure nothing of the script runs any more: what is open closes, the main
    // form last, so that every loop returns.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        menu->close();
    } else if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
    } else if (!m_bClosing && m_pMain != nullptr && m_pMain->IsLoaded()) {
        m_bClosing = true;
        if (QWidget* w = m_oUi.WindowOf(*m_pMain)) {
            // Closes the widget directly, because Close throws for a hidden form or one without a
            // close box, and here the loop has to end in any case.
            w->close();
        }
    }
}

bool QtHands::MenuOpen() const {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
}

bool QtHands::FileDialogOpen() const {
    return OpenFileDialog() != nullptr;
}

QFileDialog* QtHands::OpenFileDialog() const {
    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
}

void QtHands::PickFile(const std::string& p_sPath) {
    QFileDialog* dlg = OpenFileDialog();
    auto* edit = dlg != nullptr ? dlg->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (edit == nullptr || !edit->isVisible()) {
        Cannot("the file dialog has no file name box");
    }
    QPointer<QFileDialog> keep = dlg;
    edit->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    TypeText(edit, QString::fromStdString(p_sPath));
    // Enter takes the name; while the box's completion list is shown, the first Enter only
    // closes the list.
    for (int tries = 0; tries < 3 && keep && keep->isVisible(); ++tries) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : edit, Qt::Key_Return);
    }
    if (keep && keep->isVisible()) {
        Cannot("the file dialog did not take " + p_sPath);
    }
}

void QtHands::CancelFile() {
    QFileDialog* dlg = OpenFileDialog();
    if (dlg == nullptr) {
        Cannot("no file dialog is open");
    }
    QTest::keyClick(dlg, Qt::Key_Escape);
}

Form* QtHands::TopModal() const {
    return m_oUi.FormOf(QApplication::activeModalWidget());
}

QWidget* QtHands::WidgetOf(const kx::forms::Control& p_ctl) const {
    QWidget* w = m_oUi.WidgetOf(p_ctl);
    if (w == nullptr) {
        Cannot(p_ctl.Name() + " has no widget");
    }
    return w;
}

// A user could not reach a hidden or disabled control, so the action fails instead of sending it
// input. The action's words go into the message.
QWidget* QtHands::Usable(const kx::forms::Control& p_ctl, const char* p_sAction) const {
    QWidget* w = WidgetOf(p_ctl);
    if (!w->isVisible() || !w->isEnabled()) {
        Cannot(std::string("cannot ") + p_sAction + " " + p_ctl.Name() + ": it is disabled or hidden");
    }
    return w;
}

void QtHands::RightClickHeader(kx::listview::ListView& p_lv, int32_t p_nColumn) {
    QTreeWidget* tree = TreeOf(Usable(p_lv, "right-click the header of"), p_lv.Name());
    QHeaderView* h = tree->header();
    ScrollIntoSight(*tree, h->sectionPosition(p_nColumn - 1), h->sectionSize(p_nColumn - 1));
    QPointer<QWidget> vp = h->viewport();
    QPoint at = InSight(*h, Middle(*h, p_nColumn - 1));
    m_bRightDown = true;
    m_wRightDownOn = vp;
    QTest::mousePress(vp, Qt::RightButton, {}, at); // the menu opens on the press
    if (m_bRightDown && vp) {
        m_bRightDown = false;
        QTest::mouseRelease(vp, Qt::RightButton, {}, at);
    }
}

void QtHands::ReleaseRightButton(QMenu* p_pMenu) {
    // The button that opened the menu comes up over the menu, where the pointer is.
    if (m_bRightDown) {
        m_bRightDown = false;
        // Just outside the menu's top left corner, so that the release does not choose an item.
        QTest::mouseRelease(p_pMenu, Qt::RightButton, {}, QPoint(-5, -5));
    }
}

void QtHands::LeftDownHeader(kx::listview::ListView& p_lv, int32_t p_nColumn) {
    QTreeWidget* tree = TreeOf(Usable(p_lv, "press the header of"), p_lv.Name());
    QHeaderView* h = tree->header();
    ScrollIntoSight(*tree, h->sectionPosition(p_nColumn - 1), h->sectionSize(p_nColumn - 1));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, InSight(*h, Middle(*h, p_nColumn - 1)));
}

void QtHands::ResizeHeader(kx::listview::ListView& p_lv, int32_t p_nColumn, int32_t p_nPixels) {
    QTreeWidget* tree = TreeOf(Usable(p_lv, "resize a header of"), p_lv.Name());
    QHeaderView* h = tree->header();
    const int logical = p_nColumn - 1;
    const int size = h->sectionSize(logical);
    if (size == p_nPixels) {
        return; // the divider would not move
    }
    // The divider in sight first, with room to grab it either side.
    ScrollIntoSight(*tree, h->sectionPosition(logical) + size - 4, 8);
    // Next to the divider, on whichever side Qt takes it for this section's: a narrow
    // section's own edge lies within the grip of the divider before it.
    std::optional<QPoint> grip = DividerGrip(*h, logical);
    if (!grip) {
        Cannot("the divider of " + p_lv.ColumnHeaders()->Item(p_nColumn)->Text() +
               " lies too close to another one to be grabbed");
    }
    const int x0 = grip->x();
    const int y = grip->y();
    QPointer<QWidget> vp = h->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(x0, y));
    for (int step = 1; step <= 3 && vp; ++step) {
        QTest::mouseMove(vp, QPoint(x0 + (p_nPixels - size) * step / 3, y));
    }
    if (vp) {
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(x0 + p_nPixels - size, y));
    }
}

void QtHands::DragHeader(kx::listview::ListView& p_lv, int32_t p_nColumn, int32_t p_nOver, int16_t) {
    QTreeWidget* tree = TreeOf(Usable(p_lv, "drag a header of"), p_lv.Name());
    QHeaderView* h = tree->header();
    const int over = p_nOver - 1;
    // Where it is taken and where it is let go in sight at once, if the list is wide enough.
    const int take = h->sectionPosition(p_nColumn - 1) + h->sectionSize(p_nColumn - 1) / 2;
    const int drop = h->sectionPosition(over) + std::max(1, h->sectionSize(over) / 4);
    ScrollIntoSight(*tree, std::min(take, drop), std::abs(take - drop) + 1);
    const QPoint from = InSight(*h, Middle(*h, p_nColumn - 1));
    // Over the left half of the section there, clear of its left divider.
    const int quarter = std::max(1, h->sectionSize(over) / 4);
    const QPoint to = InSight(*h, QPoint(h->sectionViewportPosition(over) + quarter, from.y()));
    QPointer<QWidget> vp = h->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4 && vp; ++step) {
        QTest::mouseMove(vp, from + (to - from) * step / 4);
    }
    if (vp) {
        QTest::mouseMove(vp, to);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    }
}

void QtHands::ChooseMenuItem(const std::string& p_sCaption) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) {
        Cannot("no popup menu is open");
    }
    QAction* item = nullptr;
    std::vector<std::string> captions;
    // Only the open menu's own items are searched, not those of its submenus. The captions
    // gathered on the way are for the error text, and of equal captions the first is taken.
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator() && a->isVisible()) {
            captions.push_back(a->text().toStdString());
            if (item == nullptr && a->text() == QString::fromStdString(p_sCaption)) {
                item = a;
            }
        }
    }
    if (item == nullptr) {
        Cannot(NoMenuItemText(p_sCaption, captions));
    }
    if (!item->isEnabled()) {
        Cannot("the menu item \"" + p_sCaption + "\" is disabled");
    }
    // Releasing the right button runs handlers that may close and delete the menu; the guarded
    // pointer tells whether it and its items can still be used.
    QPointer<QMenu> keep = menu;
    ReleaseRightButton(menu);
    if (keep) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }
}

void QtHands::DismissMenu() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) {
        Cannot("no popup menu is open");
    }
    // The right button comes up before Escape is pressed, and the menu may be gone after that, as
    // in ChooseMenuItem.
    QPointer<QMenu> keep = menu;
    ReleaseRightButton(menu);
    if (keep) {
        QTest::keyClick(menu, Qt::Key_Escape);
    }
}

void QtHands::Tick(kx::listview::ListView& p_lv, int32_t p_nItem, bool) {
    QTreeWidget* tree = TreeOf(Usable(p_lv, "tick an entry of"), p_lv.Name());
    QTreeWidgetItem* row = RowOf(tree, p_nItem);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, kx::qt::CheckBoxRect(*tree, row).center());
}

void QtHands::Select(kx::listview::ListView& p_lv, int32_t p_nItem) {
    QTreeWidget* tree = TreeOf(Usable(p_lv, "select an entry of"), p_lv.Name());
    QTreeWidgetItem* row = RowOf(tree, p_nItem);
    QRect r = tree->visualItemRect(row);
    // On the text, right of where a check box would be.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.width() / 2, r.center().y()));
}

void QtHands::Click(kx::forms::CommandButton& p_bt) {
    QTest::mouseClick(Usable(p_bt, "click"), Qt::LeftButton);
}

void QtHands::Choose(kx::forms::OptionButton& p_opt) {
    QWidget* w = Usable(p_opt, "choose");
    QStyleOptionButton opt;
    opt.initFrom(w);
    QRect r = w->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, w);
    // Aims at the round mark, because a radio button may ignore clicks in the empty space beside
    // its text, where the middle of a wide widget can lie. If the style gives no rectangle, a
    // point near the left edge at half height is used.
    QTest::mouseClick(w, Qt::LeftButton, {}, r.isValid() ? r.center() : QPoint(6, w->height() / 2));
}

void QtHands::Type(kx::forms::TextBox& p_txt, const std::string& p_sText) {
    auto* edit = qobject_cast<QLineEdit*>(Usable(p_txt, "type into"));
    if (edit == nullptr) {
        Cannot(p_txt.Name() + " has no line edit");
    }
    if (edit->isReadOnly()) {
        Cannot("cannot type into " + p_txt.Name() + ": it is locked");
    }
    edit->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (p_sText.empty()) {
        QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
        TypeText(edit, QString::fromStdString(p_sText));
    }
}

void QtHands::Pick(kx::forms::ComboBox& p_cmb, int32_t p_nEntry) {
    auto* combo = qobject_cast<QComboBox*>(Usable(p_cmb, "pick in"));
    if (combo == nullptr) {
        Cannot(p_cmb.Name() + " has no combo box");
    }
    // The arrow keys walk the closed list one entry at a time, as they do for a user.
    combo->setFocus(Qt::OtherFocusReason);
    // The direction is worked out anew for each key: from entry 1 to entry 4 takes three Down
    // keys. The guard allows one key more than there are entries, so a list that refuses to move,
    // or a handler that moves it back, ends in an error and not in an endless loop.
    for (int guard = combo->count() + 1; combo->currentIndex() != p_nEntry && guard > 0; --guard) {
        QTest::keyClick(HandleOf(combo), combo->currentIndex() < p_nEntry ? Qt::Key_Down : Qt::Key_Up);
    }
    if (combo->currentIndex() != p_nEntry) {
        Cannot("cannot pick entry " + std::to_string(p_nEntry + 1) + " in " + p_cmb.Name());
    }
}

void QtHands::Key(kx::forms::Control& p_ctl, int16_t p_nKeyAscii) {
    QWidget* w = Usable(p_ctl, "give the focus to");
    w->setFocus(Qt::OtherFocusReason);
    QWindow* window = HandleOf(w);
    switch (p_nKeyAscii) {
    case 27:
        QTest::keyClick(window, Qt::Key_Escape);
        return;
    case 13:
        QTest::keyClick(window, Qt::Key_Return);
        return;
    case 8:
        QTest::keyClick(window, Qt::Key_Backspace);
        return;
    case 9:
        QTest::keyClick(window, Qt::Key_Tab);
        return;
    default:
        break;
    }
    // Control codes 1 to 26 are Ctrl with a letter: 3 gives 'a' + 2, so Ctrl+C. Codes 32 to 126
    // are typed as they are; the rest, such as 0 or 127, fail.
    if (p_nKeyAscii >= 1 && p_nKeyAscii <= 26) {
        QTest::keyClick(window, static_cast<char>('a' + p_nKeyAscii - 1), Qt::ControlModifier);
    } else if (p_nKeyAscii >= 32 && p_nKeyAscii < 127) {
        QTest::keyClick(window, static_cast<char>(p_nKeyAscii));
    } else {
        Cannot("no key types the code " + std::to_string(p_nKeyAscii));
    }
}

void QtHands::PressKey(kx::forms::Control& p_ctl, int16_t p_nKeyCode, int16_t p_nShift) {
    QWidget* w = Usable(p_ctl, "give the focus to");
    w->setFocus(Qt::OtherFocusReason);
    Qt::Key key = Qt::Key_unknown;
    switch (p_nKeyCode) {
    case kx::forms::vbKeyUp:
        key = Qt::Key_Up;
        break;
    case kx::forms::vbKeyDown:
        key = Qt::Key_Down;
        break;
    case kx::forms::vbKeyLeft:
        key = Qt::Key_Left;
        break;
    case kx::forms::vbKeyRight:
        key = Qt::Key_Right;
        break;
    case kx::forms::vbKeyApps:
        key = Qt::Key_Menu;
        break;
    default:
        if (p_nKeyCode >= kx::forms::vbKeyF1 && p_nKeyCode < kx::forms::vbKeyF1 + 12) {
            key = static_cast<Qt::Key>(Qt::Key_F1 + (p_nKeyCode - kx::forms::vbKeyF1));
        } else {
            Cannot("no key has the code " + std::to_string(p_nKeyCode));
        }
    }
    Qt::KeyboardModifiers mods;
    mods.setFlag(Qt::ShiftModifier, (p_nShift & kx::forms::vbShiftMask) != 0);
    mods.setFlag(Qt::ControlModifier, (p_nShift & kx::forms::vbCtrlMask) != 0);
    mods.setFlag(Qt::AltModifier, (p_nShift & kx::forms::vbAltMask) != 0);
    QTest::keyClick(HandleOf(w), key, mods);
}

void QtHands::Click(kx::forms::CheckBox& p_chk) {
    QWidget* w = Usable(p_chk, "click");
    QStyleOptionButton opt;
    opt.initFrom(w);
    QRect r = w->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, w);
    QTest::mouseClick(w, Qt::LeftButton, {}, r.isValid() ? r.center() : QPoint(6, w->height() / 2));
}

void QtHands::SelectTab(kx::container::PropertySheet& p_sheet, int32_t p_nTab) {
    QWidget* w = Usable(*p_sheet.Tabs(), "choose a tab of");
    // The widget may be the tab bar itself or hold one as a child. Tabs count from 1 here and from
    // 0 in Qt.
    auto* bar = qobject_cast<QTabBar*>(w);
    if (bar == nullptr) {
        bar = w->findChild<QTabBar*>();
    }
    if (bar == nullptr || p_nTab > bar->count()) {
        Cannot("the property sheet shows no tab " + std::to_string(p_nTab));
    }
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(p_nTab - 1).center());
}

void QtHands::Close(Form& p_frm) {
    QWidget* w = m_oUi.WindowOf(p_frm);
    if (w == nullptr || !w->isVisible()) {
        Cannot("cannot close " + p_frm.Name() + ": it is not shown");
    }
    if (p_frm.ControlBox() == 0) {
        Cannot("cannot close " + p_frm.Name() + ": it has no close box");
    }
    // Set before the close, because the form's handlers may run a loop in which Step would
    // otherwise close it a second time.
    if (&p_frm == m_pMain) {
        m_bClosing = true;
    }
    w->close(); // what the window system's close request does
}

void QtHands::OpenProperties() {
    QWidget* w = m_oUi.WindowOf(*m_pMain);
    if (w == nullptr) {
        Cannot("the form is not shown");
    }
    // Goes through the same shortcut a user has: in design mode InstallDesignWays ties F4 to
    // ShowProperties.
    QTest::keyClick(HandleOf(w), Qt::Key_F4);
}

void QtHands::Screenshot(const std::string& p_sFile) {
    QWidget* active = ActiveWindow();
    Form* modal = TopModal();
    if (MenuOpen() || modal == nullptr) {
        if (!MenuOpen()) {
            m_oUi.SaveScreenshot(*m_pMain, p_sFile);
            return;
        }
        // With a menu open, ActiveWindow gives that menu, so the picture shows the menu alone.
        // Otherwise the top dialog is saved, or the main form if there is none.
        if (!active->grab().save(QString::fromStdString(p_sFile), "PNG")) {
            Cannot("cannot write the picture to " + p_sFile);
        }
        return;
    }
    m_oUi.SaveScreenshot(*modal, p_sFile);
}

std::string QtHands::WindowPlace() {
    QWidget* active = ActiveWindow();
    if (active == nullptr || !active->isVisible()) {
        Cannot("no window is shown");
    }
    auto text = [](const QRect& p_r) {
        return std::to_string(p_r.left()) + '\t' + std::to_string(p_r.top()) + '\t' + std::to_string(p_r.width()) +
               '\t' + std::to_string(p_r.height());
    };
    QScreen* screen = active->screen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
    return "window\t" + active->objectName().toStdString() + '\t' + text(active->frameGeometry()) + "\nscreen\t" +
           text(area) + "\nend\n";
}

// The F4 shortcut and the context menu both end here, so its conditions hold for both; when one is
// not met, nothing happens.
void QtHands::ShowProperties() {
    if (QApplication::activeModalWidget() != nullptr || m_pMain == nullptr || !m_pMain->IsLoaded()) {
        return; // a dialog is open: the form is not the one being worked on
    }
    std::shared_ptr<kx::container::UserControl> addOn = m_oRunner.AddOn();
    if (!addOn) {
        return;
    }
    m_oUi.Deliver([&] { kx::container::ShowPropertyPages(addOn, m_oLoader); });
}

void QtHands::InstallDesignWays() {
    QWidget* window = m_oUi.WindowOf(*m_pMain);
    if (window == nullptr) {
        return;
    }
    // The window owns the shortcut and deletes it. The connections hang on m_oContext, so they end
    // with the hands and the captured this is not used afterwards.
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), window);
    QObject::connect(f4, &QShortcut::activated, &m_oContext, [this] { ShowProperties(); });
    std::shared_ptr<kx::container::UserControl> addOn = m_oRunner.AddOn();
    QWidget* face = addOn ? m_oUi.WidgetOf(*addOn) : nullptr;
    if (face == nullptr) {
        return;
    }
    face->setToolTip(QStringLiteral("Right-click, or press F4, for the properties of %1")
                         .arg(QString::fromStdString(addOn->Name())));
    // Qt emits the signal connected below only under this policy.
    face->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(face, &QWidget::customContextMenuRequested, &m_oContext,
                     [this, face](const QPoint& p_pt) {
                         QMenu menu(face);
                         QAction* props = menu.addAction(QStringLiteral("Properties...\tF4"));
                         // Waits in a loop of its own until the menu closes, and gives null when
                         // nothing was chosen. The text after the tab only shows the key; the
                         // shortcut above does the work.
                         if (menu.exec(face->mapToGlobal(p_pt)) == props) {
                             ShowProperties();
                         }
                     });
}

} // namespace kolvex
