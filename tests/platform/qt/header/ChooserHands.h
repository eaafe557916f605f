/*
 * Hides a column as a user would, by mouse events sent to the popup menu, the chooser dialog and
 * the header. Both reactions are handed to Later before the right click that sets them off, each
 * with the condition it waits for. A step that doesn't happen makes the calling test fail with
 * Later's own explanation.
 */
#pragma once
// The user's hands on the add-on's chooser over a program's own header, with real input.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

#include "tests/platform/qt/QtUser.h"

namespace kxqttest {

// Right click, "Field Chooser...", the entry of the caption unticked, OK.
inline void HideInTheChooser(QHeaderView& p_wHeader, const QString& p_sCaption) {
    auto chooser = []() -> QWidget* {
        QWidget* w = QApplication::activeModalWidget();
        return w != nullptr && w->objectName() == "frmFieldChooser" && w->isActiveWindow() ? w : nullptr;
    };
    Later later;
    later.When(
        "the popup", [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
        [] {
            auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Ends the right click that opened the menu; the point lies outside the menu, so no
            // entry is hit.
            QTest::mouseRelease(m, Qt::RightButton, {}, QPoint(-5, -5));
            QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(m->actions()[0]).center());
        });
    later.When("the field chooser", chooser, [&] {
        QWidget* w = chooser();
        auto* list = w->findChild<QTreeWidget*>("lvColumns");
        ASSERT_NE(list, nullptr);
        // A click flips the tick, so the caption's entry must start ticked. With no match, OK is
        // still pressed and nothing is hidden.
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(0) == p_sCaption) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CheckPoint(*list, i));
            }
        }
        QTest::mouseClick(w->findChild<QWidget*>("btOk"), Qt::LeftButton);
    });
    QTest::mouseClick(p_wHeader.viewport(), Qt::RightButton, {}, SectionMiddle(p_wHeader, 0));
    EXPECT_TRUE(later.Done()) << later.Why();
    QCoreApplication::processEvents();
}

} // namespace kxqttest
