// The qt-tree example as its users meet it, offscreen with real input (QTest through the window
// system), in a configuration folder of its own (XDG_CONFIG_HOME): the first run starts with
// the columns the version before kept in QSettings; every column is in the field chooser; the
// last section goes on stretching after a divider drag; Shift+F10 opens the header's menu; a
// new model is followed; the view and the add-on deleted with the chooser open leave the
// program running and the layout as it was. The tests are runs of the program one after the
// other, in this order: each starts with the layout the one before left in the file.
//   qt-tree-test [QtTest options]
#define QTEST_QPA_MOUSE_HANDLING
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>

#include <QApplication>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSettings>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "tree.h"

namespace {

// Runs the action from inside whatever loop runs (the menu's, the chooser's) once ready; a
// step that never comes gives up after ten seconds, closing what is open, so that the test
// fails on it (Waited) instead of hanging.
std::shared_ptr<bool> When(std::function<bool()> p_fnReady, std::function<void()> p_fnAct) {
    auto done = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    const QDeadlineTimer deadline(10000);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        const bool ready = p_fnReady();
        if (!ready && !deadline.hasExpired()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        if (ready) {
            *done = true;
            p_fnAct();
        } else if (QWidget* open = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                                     : QApplication::activeModalWidget()) {
            open->close();
        }
    });
    timer->start(5);
    return done;
}

bool Waited(const std::shared_ptr<bool>& p_bStep) {
    return QTest::qWaitFor([&] { return *p_bStep; }, 11000);
}

QWidget* Chooser() {
    QWidget* w = QApplication::activeModalWidget();
    return w != nullptr && w->objectName() == "frmFieldChooser" && w->isActiveWindow() ? w : nullptr;
}

QMenu* Menu() {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return m != nullptr && m->isVisible() ? m : nullptr;
}

QHeaderView& Header(FilesWindow& p_w) {
    return *p_w.view->header();
}

int Section(FilesWindow& p_w, const QString& p_sCaption) {
    QAbstractItemModel& model = *p_w.view->model();
    for (int c = 0; c < model.columnCount(); ++c) {
        if (model.headerData(c, Qt::Horizontal).toString() == p_sCaption) {
            return c;
        }
    }
    return -1;
}

// The captions from left to right, a hidden one in brackets, with the width of one of them.
QString Shown(FilesWindow& p_w, const QString& p_sWidthOf = "Name") {
    QHeaderView& h = Header(p_w);
    QStringList out;
    for (int v = 0; v < h.count(); ++v) {
        const int l = h.logicalIndex(v);
        const QString caption = p_w.view->model()->headerData(l, Qt::Horizontal).toString();
        out << (h.isSectionHidden(l) ? "[" + caption + "]" : caption);
    }
    return out.join(' ') + QString(", %1 %2").arg(p_sWidthOf).arg(h.sectionSize(Section(p_w, p_sWidthOf)));
}

// The last shown section reaches the viewport's right edge, and nothing scrolls sideways.
bool Fills(FilesWindow& p_w) {
    QHeaderView& h = Header(p_w);
    return h.length() == h.viewport()->width() && !p_w.view->horizontalScrollBar()->isVisible();
}

// The chooser's entries, an unticked one in brackets.
QString Entries(QWidget* p_wChooser) {
    auto* list = p_wChooser->findChild<QTreeWidget*>("lvColumns");
    QStringList out;
    for (int i = 0; list != nullptr && i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem& item = *list->topLevelItem(i);
        out << (item.checkState(0) == Qt::Checked ? item.text(0) : "[" + item.text(0) + "]");
    }
    return out.join(' ');
}

void Tick(QWidget* p_wChooser, const QString& p_sCaption) {
    auto* list = p_wChooser->findChild<QTreeWidget*>("lvColumns");
    for (int i = 0; list != nullptr && i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(0) == p_sCaption) {
            QStyleOptionViewItem opt;
            opt.initFrom(list->viewport());
            opt.rect = list->visualItemRect(list->topLevelItem(i));
            opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
            const QPoint box =
                list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
        }
    }
}

// A right click on the header, "Field Chooser...", then the dialog is the caller's; false
// when the chooser never came.
bool InChooser(FilesWindow& p_w, const std::function<void(QWidget*)>& p_fnInDialog) {
    auto menu = When(
        [] { return Menu() != nullptr; },
        [] {
            QMenu* m = Menu();
            QTest::mouseRelease(m, Qt::RightButton, {}, QPoint(-5, -5)); // it opened as the button went down
            QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(m->actions().value(0)).center());
        });
    auto chooser = When([] { return Chooser() != nullptr; }, [p_fnInDialog] { p_fnInDialog(Chooser()); });
    QHeaderView& h = Header(p_w);
    const int name = Section(p_w, "Name");
    const QPoint at(h.sectionViewportPosition(name) + h.sectionSize(name) / 2, h.height() / 2);
    QPointer<QWidget> viewport = h.viewport(); // the dialog's caller may delete it
    QTest::mousePress(viewport, Qt::RightButton, {}, at);
    if (viewport != nullptr) {
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
    }
    return Waited(menu) && Waited(chooser);
}

// A run of the program; the one before must have ended (saved) first.
std::unique_ptr<FilesWindow> Start() {
    auto w = std::make_unique<FilesWindow>();
    w->setGeometry(20, 20, 700, 300);
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get())) {
        qWarning("the window did not become active");
    }
    return w;
}

// What the version before did at its end: the user's header as saveState bytes in QSettings.
// This user put Modified after Name, widened Name and hid Type.
void TheVersionBeforeEnds() {
    QStandardItemModel files;
    FillFiles(files);
    QTreeView view;
    view.setModel(&files);
    view.setGeometry(20, 20, 700, 300);
    QHeaderView& h = *view.header();
    h.moveSection(h.visualIndex(3), 1);
    h.resizeSection(0, 240);
    h.hideSection(2);
    QSettings().setValue(kHeaderStateKey, h.saveState());
}

constexpr const char* kUsersLayout = "[Type] Name Modified Size Owner, Name 240";

} // namespace

class TreeTest : public QObject {
    Q_OBJECT
private slots:
    void theFirstRunStartsWithTheColumnsItsUsersHadInQSettings() {
        TheVersionBeforeEnds();
        auto w = Start();
        QVERIFY2(w->columns != nullptr && w->columns->IsAttached(), "the add-on did not attach");
        QCOMPARE(Shown(*w), kUsersLayout);
        QTRY_VERIFY(Fills(*w));
        w.reset();                           // the end saves
        QSettings().remove(kHeaderStateKey); // the program may drop the old key now
        w = Start();
        QCOMPARE(Shown(*w), kUsersLayout);
    }
    void everyColumnIsInTheChooser() {
        auto w = Start();
        QString entries;
        QVERIFY2(InChooser(*w,
                           [&](QWidget* p_w) {
                               entries = Entries(p_w);
                               QTest::mouseClick(p_w->findChild<QWidget*>("btCancel"), Qt::LeftButton);
                           }),
                 "the field chooser did not open");
        QCOMPARE(entries, "Name Modified Size Owner [Type]");
    }
    void shiftF10InTheViewOpensTheHeadersMenu() {
        auto w = Start();
        w->view->setFocus(Qt::OtherFocusReason);
        QStringList items;
        auto menu = When([] { return Menu() != nullptr; },
                         [&items] {
                             for (QAction* a : Menu()->actions()) {
                                 items << a->text();
                             }
                             QTest::keyClick(Menu(), Qt::Key_Escape);
                         });
        QTest::keyClick(w->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY2(Waited(menu), "Shift+F10 opened no menu");
        QCOMPARE(items, QStringList{"Field Chooser..."});
    }
    void aNewModelIsFollowed() {
        QStandardItemModel other; // another folder, whose files have tags too
        FillFiles(other);
        other.setHorizontalHeaderItem(5, new QStandardItem("Tags"));
        QSortFilterProxyModel sorted;
        sorted.setSourceModel(&other);
        auto w = Start();
        w->view->setModel(&sorted);
        QCOMPARE(Shown(*w), "[Type] Name Modified Size Owner Tags, Name 240");
        QString entries;
        QVERIFY2(InChooser(*w,
                           [&](QWidget* p_w) {
                               entries = Entries(p_w);
                               Tick(p_w, "Tags");
                               QTest::mouseClick(p_w->findChild<QWidget*>("btOk"), Qt::LeftButton);
                           }),
                 "the field chooser did not open");
        QCOMPARE(entries, "Name Modified Size Owner Tags [Type]");
        QCOMPARE(Shown(*w), "[Tags] [Type] Name Modified Size Owner, Name 240");
    }
    void theViewAndTheAddonDeletedWithTheChooserOpenLeaveTheLayoutAsItWas_data() {
        QTest::addColumn<bool>("viewFirst");
        QTest::newRow("the add-on, then the view") << false;
        QTest::newRow("the view, then the add-on") << true;
    }
    void theViewAndTheAddonDeletedWithTheChooserOpenLeaveTheLayoutAsItWas() {
        QFETCH(bool, viewFirst);
        auto w = Start();
        QVERIFY2(InChooser(*w,
                           [&](QWidget* p_w) {
                               Tick(p_w, "Size"); // not taken: the chooser closes as cancelled
                               if (viewFirst) {
                                   delete w->view;
                               }
                               w.reset();
                           }),
                 "the field chooser did not open");
        QVERIFY(w == nullptr);
        QTRY_VERIFY(Chooser() == nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w = Start();
        QCOMPARE(Shown(*w), kUsersLayout);
    }
    void theLastSectionGoesOnStretchingAfterADividerDrag_data() {
        QTest::addColumn<int>("dx");
        QTest::newRow("wider") << 90;
        QTest::newRow("narrower") << -90;
    }
    void theLastSectionGoesOnStretchingAfterADividerDrag() {
        QFETCH(int, dx);
        auto w = Start();
        QHeaderView& h = Header(*w);
        QWidget* vp = h.viewport();
        const int name = Section(*w, "Name");
        const int before = h.sectionSize(name);
        const QPoint divider(h.sectionViewportPosition(name) + before - 1, h.height() / 2);
        QTest::mousePress(vp, Qt::LeftButton, {}, divider);
        for (int step = 1; step <= 5; ++step) {
            QTest::mouseMove(vp, divider + QPoint(dx * step / 5, 0));
        }
        QTest::mouseRelease(vp, Qt::LeftButton, {}, divider + QPoint(dx, 0));
        QCOMPARE(h.sectionSize(name), before + dx);
        QTRY_VERIFY(Fills(*w));
        QVERIFY(h.stretchLastSection());
        w.reset(); // the end saves: the next run keeps the user's width and stretches still
        w = Start();
        QCOMPARE(Header(*w).sectionSize(name), before + dx);
        QTRY_VERIFY(Fills(*w));
    }
};

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout
            << "usage: qt-tree-test [QtTest options]\n\nPlays the qt-tree example's users with real input, "
               "in a configuration folder of its own.\n";
        return 0;
    }
    // The program's QSettings, its layout file and (unless KOLVEX_REGISTRY names one) the
    // registry store, all new: nothing of the user's is read or written.
    QTemporaryDir config;
    if (!config.isValid() || !qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit())) {
        std::cerr << "qt-tree-test: no temporary configuration folder\n";
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Kolvex Examples");
    QApplication::setApplicationName("qt-tree-test");
    TreeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tree_test.moc"
