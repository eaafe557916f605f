// A program that deletes its view while the add-on's field chooser is open over it: the
// popup menu that opened the chooser was a child of the view, and it is not freed twice;
// the add-on has gone with the view, and the user's OK afterwards acts on nothing.

#include <memory>

#include <gtest/gtest.h>

#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>

#include "tests/platform/qt/QtUser.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/qt/HeaderAddon.h>
#include <kolvex/qt/QtBackend.h>

namespace {

int g_nArgc = 0;

QWidget* Chooser() {
    QWidget* w = QApplication::activeModalWidget();
    return w != nullptr && w->objectName() == "frmFieldChooser" && w->isActiveWindow() ? w : nullptr;
}

TEST(QtHeaderAddonViewGone, TheViewDeletedWhileTheChooserIsOpenTakesTheAddonAndNothingElse) {
    kxtest::TempRegistry reg;
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    QStandardItemModel model(2, 3);
    auto view = std::make_unique<QTableView>();
    view->setModel(&model);
    view->setGeometry(40, 40, 480, 300);
    kx::qt::HeaderAddonOptions o;
    o.sLayoutFile = (reg.Dir() / "columns.layout").string();
    o.nLayoutKey = 1;
    kx::qt::HeaderAddon columns(view->horizontalHeader(), o);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));

    bool attachedAfter = true;
    kxqttest::Later later;
    later.When(
        "the popup", [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
        [] {
            auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QTest::mouseRelease(m, Qt::RightButton, {}, QPoint(-5, -5));
            QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(m->actions().value(0)).center());
        });
    later.When(
        "the field chooser", [] { return Chooser() != nullptr; },
        [&] {
            view.reset();
            attachedAfter = columns.IsAttached();
            if (QWidget* still = Chooser()) {
                QTest::mouseClick(still->findChild<QWidget*>("btOk"), Qt::LeftButton);
            }
        });
    QHeaderView& h = *view->horizontalHeader();
    QTest::mouseClick(h.viewport(), Qt::RightButton, {}, kxqttest::SectionMiddle(h, 1));
    EXPECT_TRUE(later.Done()) << later.Why();
    EXPECT_FALSE(attachedAfter);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    columns.Close(); // nothing more
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
