// The example as a user meets it, offscreen with real input (QTest through the window
// system): a column hidden through the field chooser stays hidden in the next run; divider
// and header drags keep it closed; a column the next version adds shows after its left
// neighbour with the rest of the layout kept; the two lists keep their own layouts in one
// file. With --screenshot FILE the program writes a picture of its window with the chooser
// open instead.
//   qt-view-test LAYOUT_FILE [QtTest options] | qt-view-test --screenshot PNG LAYOUT_FILE
#define QTEST_QPA_MOUSE_HANDLING
#include <cstring>
#include <functional>
#include <iostream>

#include <QApplication>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "views.h"

namespace {

QString g_sLayoutFile;

// Runs the action from inside whatever loop runs (a popup's, a modal dialog's) once ready.
void When(std::function<bool()> p_fnReady, std::function<void()> p_fnAct) {
    auto* timer = new QTimer(qApp); // the application's, should a step never come
    const QDeadlineTimer deadline(10000);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        const bool ready = p_fnReady();
        if (!ready && !deadline.hasExpired()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        if (ready) {
            p_fnAct();
        } else if (QWidget* open = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                                      : QApplication::activeModalWidget()) {
            open->close(); // never hang: the test fails on what it sees
        }
    });
    timer->start(5);
}

QWidget* Chooser() {
    QWidget* w = QApplication::activeModalWidget();
    return w != nullptr && w->objectName() == "frmFieldChooser" && w->isActiveWindow() ? w : nullptr;
}

QMenu* Popup() {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return m != nullptr && m->isVisible() ? m : nullptr;
}

int Section(QTableView& p_oView, const QString& p_sCaption) {
    for (int c = 0; c < p_oView.model()->columnCount(); ++c) {
        if (p_oView.model()->headerData(c, Qt::Horizontal).toString() == p_sCaption) {
            return c;
        }
    }
    return -1;
}

QPoint Middle(QHeaderView& p_h, int p_nSection) {
    return {p_h.sectionViewportPosition(p_nSection) + p_h.sectionSize(p_nSection) / 2, p_h.height() / 2};
}

// Right click on the header, "Field Chooser...", then the dialog is the caller's.
void OpenChooser(QTableView& p_oView, const QString& p_sOn, const std::function<void(QWidget*)>& p_fnInDialog) {
    When([] { return Popup() != nullptr; }, [] {
        QMenu* m = Popup();
        QTest::mouseRelease(m, Qt::RightButton, {}, QPoint(-5, -5)); // the menu opened as it went down
        QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(m->actions().value(0)).center());
    });
    When([] { return Chooser() != nullptr; }, [p_fnInDialog] { p_fnInDialog(Chooser()); });
    QHeaderView& h = *p_oView.horizontalHeader();
    QTest::mouseClick(h.viewport(), Qt::RightButton, {}, Middle(h, Section(p_oView, p_sOn)));
}

// Unticks the entry of that caption and presses OK.
void Untick(QTableView& p_oView, const QString& p_sCaption) {
    OpenChooser(p_oView, "Order", [p_sCaption](QWidget* p_w) {
        auto* list = p_w->findChild<QTreeWidget*>("lvColumns");
        for (int i = 0; list != nullptr && i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(0) == p_sCaption) {
                QStyleOptionViewItem opt;
                opt.initFrom(list->viewport());
                opt.rect = list->visualItemRect(list->topLevelItem(i));
                opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
                const QPoint box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
            }
        }
        QTest::mouseClick(p_w->findChild<QWidget*>("btOk"), Qt::LeftButton);
    });
}

// The captions from left to right, a hidden one in brackets.
QString Shown(QTableView& p_oView) {
    QHeaderView& h = *p_oView.horizontalHeader();
    QStringList out;
    for (int v = 0; v < h.count(); ++v) {
        const int l = h.logicalIndex(v);
        const QString caption = p_oView.model()->headerData(l, Qt::Horizontal).toString();
        out << (h.isSectionHidden(l) ? "[" + caption + "]" : caption);
    }
    return out.join(' ');
}

// A run of the program: the one before must have ended (saved) first.
std::unique_ptr<ViewsWindow> Start(bool p_bNextVersion = false) {
    auto w = std::make_unique<ViewsWindow>(g_sLayoutFile, p_bNextVersion);
    w->move(20, 20);
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get())) {
        qWarning("the window did not become active");
    }
    return w;
}

} // namespace

class ViewsTest : public QObject {
    Q_OBJECT
private slots:
    void aColumnHiddenThroughTheChooserStaysHiddenInTheNextRun() {
        auto w = Start();
        Untick(w->orders, "Customer");
        QCOMPARE(Shown(w->orders), "[Customer] Order Date City Items Total Paid Status");
        w.reset(); // the end saves
        w = Start();
        QCOMPARE(Shown(w->orders), "[Customer] Order Date City Items Total Paid Status");
    }
    void dividerAndHeaderDragsKeepTheHiddenColumnClosed() {
        auto w = Start();
        QHeaderView& h = *w->orders.horizontalHeader();
        QWidget* vp = h.viewport();
        const int date = Section(w->orders, "Date");
        const int before = h.sectionSize(date);
        const QPoint divider(h.sectionViewportPosition(date) + before - 1, h.height() / 2);
        QTest::mousePress(vp, Qt::LeftButton, {}, divider);
        for (int dx = 8; dx <= 40; dx += 8) {
            QTest::mouseMove(vp, divider + QPoint(dx, 0));
        }
        QTest::mouseRelease(vp, Qt::LeftButton, {}, divider + QPoint(40, 0));
        QCOMPARE(h.sectionSize(date), before + 40);
        const QPoint from = Middle(h, Section(w->orders, "City"));
        const QPoint to = Middle(h, Section(w->orders, "Order")) - QPoint(20, 0);
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        QTest::mouseMove(vp, from - QPoint(20, 0));
        QTest::mouseMove(vp, to);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
        QCOMPARE(Shown(w->orders), "[Customer] City Order Date Items Total Paid Status");
        w.reset(); // the end saves
        w = Start();
        QCOMPARE(Shown(w->orders), "[Customer] City Order Date Items Total Paid Status");
        QCOMPARE(w->orders.horizontalHeader()->sectionSize(date), before + 40);
    }
    void aColumnTheNextVersionAddsShowsAfterItsLeftNeighbour() {
        auto w = Start(true);
        QCOMPARE(Shown(w->orders), "[Customer] City Order Date Items Total Discount Paid Status");
    }
    void theTwoListsKeepTheirOwnLayoutsInOneFile() {
        auto w = Start(true);
        Untick(w->returns, "City");
        QCOMPARE(Shown(w->returns), "[City] Order Date Customer Items Total Paid Status");
        w = Start(true);
        QCOMPARE(Shown(w->returns), "[City] Order Date Customer Items Total Paid Status");
        QCOMPARE(Shown(w->orders), "[Customer] City Order Date Items Total Discount Paid Status");
    }
};

// The window with the chooser open over it, as one picture (offscreen, windows are apart).
int Screenshot(const QString& p_sPng) {
    auto w = Start();
    bool saved = false;
    OpenChooser(w->orders, "Customer", [&](QWidget* p_wChooser) {
        QPixmap picture = w->grab();
        QPainter painter(&picture);
        painter.drawPixmap(p_wChooser->geometry().topLeft() - w->geometry().topLeft(), p_wChooser->grab());
        painter.end();
        saved = picture.save(p_sPng, "PNG");
        QTest::mouseClick(p_wChooser->findChild<QWidget*>("btCancel"), Qt::LeftButton);
    });
    return saved ? 0 : 1;
}

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: qt-view-test LAYOUT_FILE [QtTest options] | qt-view-test --screenshot PNG LAYOUT_FILE";
    // Before Qt, which needs no display for this, and before LAYOUT_FILE, which it is not.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage << "\n\nPlays the qt-view example's user with real input, its layouts kept in "
                               "LAYOUT_FILE;\n--screenshot writes the picture of the window with the field "
                               "chooser open.\n";
        return 0;
    }
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments();
    QString png;
    if (args.size() > 2 && args[1] == "--screenshot") {
        png = args[2];
        args.remove(1, 2);
    }
    if (args.size() < 2) {
        qCritical("%s", kUsage);
        return 2;
    }
    g_sLayoutFile = args[1];
    args.remove(1);
    if (!png.isEmpty()) {
        return Screenshot(png);
    }
    ViewsTest test;
    return QTest::qExec(&test, args);
}

#include "views_test.moc"
