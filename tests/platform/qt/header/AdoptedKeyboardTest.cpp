// The header's menu and the field chooser by keys alone on a Qt program's own view: the Menu
// key and Shift+F10 typed in the focused view (through the window system) open the menu just
// below the first section Qt shows, and the chooser then hides a column without a mouse.

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QMenu>
#include <QScrollBar>

#include "tests/platform/qt/QtUser.h"
#include "tests/platform/qt/header/AdoptedFixture.h"
#include "tests/platform/qt/header/OwnView.h"
#include "tests/support/TempRegistry.h"
#include <kolvex/qt/HeaderAddon.h>
#include <kolvex/qt/QtBackend.h>

namespace {

int g_nArgc = 0;

QMenu* OpenMenu() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr && menu->isVisible() ? menu : nullptr;
}

QWidget* Chooser() {
    QWidget* w = QApplication::activeModalWidget();
    return w != nullptr && w->objectName() == "frmFieldChooser" && w->isActiveWindow() ? w : nullptr;
}

// A view of either kind over four keyed columns, shown and focused on a cell.
struct View : kxqttest::OwnView {
    explicit View(bool p_bTree) : OwnView(p_bTree, {"A", "B", "C", "D"}, 3) {}
    void Show() {
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        view->setFocus(Qt::OtherFocusReason);
        view->setCurrentIndex(model.index(1, 2));
    }
    // Captions from left to right, "-" after a hidden one.
    std::string Shown() const {
        std::string out;
        for (int v = 0; v < header->count(); ++v) {
            const int l = header->logicalIndex(v);
            out += (out.empty() ? "" : " ") + model.headerData(l, Qt::Horizontal).toString().toStdString() +
                   (header->isSectionHidden(l) ? "-" : "");
        }
        return out;
    }
    // Where the menu belongs: just below the left end of the first section Qt shows.
    QPoint MenuPlace() const {
        for (int v = 0; v < header->count(); ++v) {
            if (const int l = header->logicalIndex(v); !header->isSectionHidden(l)) {
                const int x = std::max(0, header->sectionViewportPosition(l));
                return header->viewport()->mapToGlobal(QPoint(x, header->height()));
            }
        }
        return {};
    }
};

class QtAdoptedKeyboard : public kxtest::AdoptedFixture<::testing::TestWithParam<bool>> {
protected:
    // The key typed in the view's window; in the menu, "Field Chooser..." by keys; in the
    // chooser, the entry of the caption Down-stepped to and unticked with Space, then Return
    // for OK.
    void HideByKeys(View& p_v, Qt::Key p_eKey, Qt::KeyboardModifiers p_eMods, const QString& p_sCaption) {
        kxqttest::Later later;
        later.When(
            "the header's menu", [] { return OpenMenu() != nullptr; },
            [&] {
                QMenu& menu = *OpenMenu();
                EXPECT_LE((menu.pos() - p_v.MenuPlace()).manhattanLength(), 2)
                    << menu.pos().x() << "," << menu.pos().y();
                ASSERT_EQ(menu.actions().size(), 1);
                QTest::keyClick(&menu, Qt::Key_Down);
                ASSERT_EQ(menu.activeAction(), menu.actions()[0]);
                QTest::keyClick(&menu, Qt::Key_Return);
            });
        later.When(
            "the field chooser", [] { return Chooser() != nullptr; },
            [&] {
                QWidget* w = Chooser();
                auto* list = w->findChild<QTreeWidget*>("lvColumns");
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(QApplication::focusWidget(), list)
                    << "the chooser opens with the focus on its list";
                QWindow* win = w->windowHandle();
                QTest::keyClick(win, Qt::Key_End); // the first entry selected, as by the user
                QTest::keyClick(win, Qt::Key_Home);
                for (int i = 0; i < list->topLevelItemCount() && list->currentItem()->text(0) != p_sCaption;
                     ++i) {
                    QTest::keyClick(win, Qt::Key_Down);
                }
                ASSERT_EQ(list->currentItem()->text(0), p_sCaption);
                QTest::keyClick(win, Qt::Key_Space);
                EXPECT_EQ(list->currentItem()->checkState(0), Qt::Unchecked);
                QTest::keyClick(win, Qt::Key_Return);
            });
        QTest::keyClick(p_v.view->window()->windowHandle(), p_eKey, p_eMods);
        EXPECT_TRUE(later.Done()) << later.Why();
    }

};

TEST_P(QtAdoptedKeyboard, ShiftF10AndTheMenuKeyReachTheChooserWithoutAMouse) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    View v(GetParam());
    kx::qt::HeaderAddon columns(v.header, Options());
    v.Show();
    HideByKeys(v, Qt::Key_F10, Qt::ShiftModifier, "Col A");
    EXPECT_EQ(v.Shown(), "Col A- Col B Col C Col D");
    // The program scrolls the header: the first shown section starts left of the view, the
    // menu stays at the view's left end.
    v.header->resizeSection(1, 900);
    v.view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QCoreApplication::processEvents(); // the view lays out its scroll bars
    v.view->horizontalScrollBar()->setValue(150);
    ASSERT_LT(v.header->sectionViewportPosition(1), 0);
    HideByKeys(v, Qt::Key_Menu, {}, "Col C");
    EXPECT_EQ(v.Shown(), "Col C- Col A- Col B Col D");
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

TEST_P(QtAdoptedKeyboard, TheFirstSectionTheProgramHidItselfIsPassedOver) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    View v(GetParam());
    v.header->resizeSection(0, 130);
    v.header->hideSection(0);
    kx::qt::HeaderAddon columns(v.header, Options());
    v.Show();
    kxqttest::Later later;
    later.When(
        "the header's menu", [] { return OpenMenu() != nullptr; },
        [&] {
            QMenu& menu = *OpenMenu();
            EXPECT_LE((menu.pos() - v.MenuPlace()).manhattanLength(), 2);
            QTest::keyClick(&menu, Qt::Key_Escape);
        });
    QTest::keyClick(v.view->window()->windowHandle(), Qt::Key_Menu);
    EXPECT_TRUE(later.Done()) << later.Why();
    EXPECT_EQ(v.Shown(), "Col A- Col B Col C Col D");
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

TEST_P(QtAdoptedKeyboard, OtherKeysStayTheViews) {
    kx::qt::QtBackend ui(g_nArgc, nullptr);
    View v(GetParam());
    kx::qt::HeaderAddon columns(v.header, Options());
    v.Show();
    struct Case {
        Qt::Key eKey;
        Qt::KeyboardModifiers eMods;
    };
    for (const Case& c : {Case{Qt::Key_F10, {}}, Case{Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier},
                          Case{Qt::Key_Menu, Qt::AltModifier}, Case{Qt::Key_Down, {}}}) {
        QTest::keyClick(v.view->window()->windowHandle(), c.eKey, c.eMods);
        QCoreApplication::processEvents();
        EXPECT_EQ(OpenMenu(), nullptr) << c.eKey;
        if (QWidget* p = QApplication::activePopupWidget()) {
            p->close();
        }
    }
    // Down went to the view: the current cell moved.
    EXPECT_EQ(v.view->currentIndex().row(), 2);
    EXPECT_TRUE(ui.Errors().empty()) << ui.Errors().front();
}

INSTANTIATE_TEST_SUITE_P(Views, QtAdoptedKeyboard, ::testing::Values(false, true),
                         [](const auto& p_info) { return p_info.param ? "QTreeView" : "QTableView"; });

} // namespace
